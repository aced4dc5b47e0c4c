#pragma once
// Answers of the two climate services in their own layouts, small enough to average by hand,
// and whole years as the services send them for a site.

#include "core/SunPosition.h"

#include <cstdio>
#include <string>

namespace solartest
{

// Calls line(month, day, hour, altitude [deg]) for every UTC hour of 2019 at the site, the sun's
// altitude taken at minutes past the hour.
template <class Line> void forEachHourOf2019(double latitude, double longitude, int minutes, const Line& line)
{
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= days[month - 1]; ++day)
            for (int hour = 0; hour < 24; ++hour)
            {
                double altitude = 0, azimuth = 0;
                DoSunPosition(2019, month, day, hour + minutes / 60.0, latitude, longitude, &altitude,
                              &azimuth);
                line(month, day, hour, altitude);
            }
}

// A PVGIS answer of the whole year 2019 at the site: every hour stamped at ":10", the sun height
// of that moment, beam 400, diffuse 100, 20 deg C, 2 m/s. decimalComma writes the numbers as a
// spreadsheet set to a decimal comma would. days cuts the year after that many days.
inline std::string pvgisYear(double latitude, double longitude, bool decimalComma = false, int days = 365)
{
    std::string text = "Latitude (decimal degrees):\t32.100\r\n"
                       "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m,Int\r\n";
    int hours = 0;
    forEachHourOf2019(latitude, longitude, 10,
                      [&](int month, int day, int hour, double altitude)
                      {
                          if (hours++ >= days * 24)
                              return;
                          char line[96];
                          std::snprintf(line, sizeof line,
                                        "2019%02d%02d:%02d10,400.0,100.0,0.0,%.2f,20.0,2.0,0.0\r\n", month,
                                        day, hour, altitude > 0 ? altitude : 0.0);
                          std::string l = line;
                          if (decimalComma)
                              for (size_t dot = l.find('.'); dot != std::string::npos; dot = l.find('.', dot))
                                  l[dot] = ',';
                          text += l;
                      });
    return text + "\r\nPVGIS (c) European Union, 2001-2024\r\n";
}

// A NASA POWER answer of the whole year 2019 at the site: global 500 and diffuse 100 while the
// sun is up, 0 at night, 18 deg C, 3 m/s at 2 m.
inline std::string nasaYear(double latitude, double longitude)
{
    std::string text =
        "-BEGIN HEADER-\nNASA/POWER CERES/MERRA2 Native Resolution Hourly Data \n-END HEADER-\n"
        "YEAR,MO,DY,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF,ALLSKY_SFC_SW_DNI,T2M,WS2M\n";
    forEachHourOf2019(latitude, longitude, 0,
                      [&](int month, int day, int hour, double altitude)
                      {
                          const bool up = altitude > 0;
                          char line[96];
                          std::snprintf(line, sizeof line, "2019,%d,%d,%d,%s,18.0,3.0\n", month, day, hour,
                                        up ? "500.0,100.0,700.0" : "0.0,0.0,0.0");
                          text += line;
                      });
    return text;
}

// A PVGIS hourly series (seriescalc, csv, components, horizontal plane): metadata lines, the
// table header, rows of 2019 and 2020 stamped at ":10" UTC, and the legend and copyright lines.
// 2019-01-01 05:10 is dark, 2020-01-01 05:10 is not; 2020-02-29 exists only in the leap year.
inline std::string pvgisAnswer()
{
    return "Latitude (decimal degrees):\t32.100\r\n"
           "Longitude (decimal degrees):\t35.000\r\n"
           "Elevation (m):\t268\r\n"
           "Radiation database:\tPVGIS-SARAH3\r\n"
           "\r\n"
           "\r\n"
           "Slope: 0 deg. \r\n"
           "Azimuth: 0 deg. \r\n"
           "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m,Int\r\n"
           "20190101:0510,0.0,0.0,0.0,0.0,8.12,2.07,0.0\r\n"
           "20190101:0610,12.5,20.25,0.0,3.1,9.0,2.0,0.0\r\n"
           "20190101:0710,100.0,50.0,0.0,14.2,10.5,3.0,0.0\r\n"
           "20190102:0710,200.0,60.0,0.0,14.0,11.0,1.0,0.0\r\n"
           "20200101:0510,0.0,1.0,0.0,0.5,7.0,2.0,0.0\r\n"
           "20200101:0610,13.0,21.1,0.0,3.2,9.6,2.5,0.0\r\n"
           "20200101:0710,110.5,41.3,0.0,14.3,11.75,3.5,0.0\r\n"
           "20200102:0710,0.0,0.0,0.0,14.1,12.1,1.4,0.0\r\n"
           "20200229:1010,700.33,101.1,0.0,50.0,18.0,4.0,0.0\r\n"
           "\r\n"
           "Gb(i): Beam (direct) irradiance on the inclined plane (plane of array) (W/m2)\r\n"
           "Gd(i): Diffuse irradiance on the inclined plane (plane of array) (W/m2)\r\n"
           "Gr(i): Reflected irradiance on the inclined plane (plane of array) (W/m2)\r\n"
           "H_sun: Sun height (degree)\r\n"
           "T2m: 2-m air temperature (degree Celsius)\r\n"
           "WS10m: 10-m total wind speed (m/s)\r\n"
           "Int: 1 means solar radiation values are reconstructed\r\n"
           "\r\n"
           "PVGIS (c) European Union, 2001-2024\r\n";
}

// pvgisAnswer averaged for a site 120 m high: temperatures 0.78 K lower, wind 2.4 % stronger.
// Keys in the order first met: 2019's daylight hours, then 05:00 (light only in 2020) and
// 29 February. 20.675 rounds to 20.68; every mean of two years, the rest of one.
inline std::string pvgisAveraged()
{
    return "MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,AvgReflectedIrradiance,"
           "AvgTemperature,AvgWindSpeed\r\n"
           "01-01,06:00,12.75,20.68,0.00,8.5,2.3\r\n"
           "01-01,07:00,105.25,45.65,0.00,10.3,3.3\r\n"
           "01-02,07:00,100.00,30.00,0.00,10.8,1.2\r\n"
           "01-01,05:00,0.00,1.00,0.00,6.2,2.0\r\n"
           "02-29,10:00,700.33,101.10,0.00,17.2,4.1\r\n";
}

// The PVGIS error answer for a point without data (HTTP 400).
inline std::string pvgisErrorAnswer()
{
    return "{\"message\": \"Location over the sea. Please, select another location\", \"status\": 400}";
}

// A NASA POWER hourly point answer (CSV, UTC): the header block, the table header and rows.
inline std::string nasaAnswer()
{
    return "-BEGIN HEADER-\n"
           "NASA/POWER CERES/MERRA2 Native Resolution Hourly Data \n"
           "Dates (month/day/year): 01/01/2018 through 12/31/2023 in UTC\n"
           "Location: Latitude  32.1   Longitude 35.0 \n"
           "Elevation from MERRA-2: Average for 0.5 x 0.625 degree lat/lon region = 268.52 meters\n"
           "The value for missing source data that cannot be computed or is outside of the sources "
           "availability range: -999 \n"
           "Parameter(s): \n"
           "ALLSKY_SFC_SW_DWN     CERES SYN1deg All Sky Surface Shortwave Downward Irradiance (Wh/m^2) \n"
           "ALLSKY_SFC_SW_DIFF    CERES SYN1deg All Sky Surface Shortwave Diffuse Irradiance (Wh/m^2) \n"
           "ALLSKY_SFC_SW_DNI     CERES SYN1deg All Sky Surface Shortwave Downward Direct Normal Irradiance "
           "(Wh/m^2) \n"
           "T2M                   MERRA-2 Temperature at 2 Meters (C) \n"
           "WS2M                  MERRA-2 Wind Speed at 2 Meters (m/s) \n"
           "-END HEADER-\n"
           "YEAR,MO,DY,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF,ALLSKY_SFC_SW_DNI,T2M,WS2M\n"
           "2018,1,1,0,0.0,0.0,0.0,9.85,2.28\n"
           "2018,1,1,6,35.5,20.25,80.1,9.1,2.0\n"
           "2018,1,1,7,150.0,50.0,400.0,10.5,3.0\n"
           "2018,1,1,8,-999,-999,-999,-999,-999\n"
           "2019,1,1,6,40.5,21.75,90.0,9.5,2.6\n"
           "2019,1,1,7,160.0,52.0,410.0,11.5,3.6\n"
           "2019,1,1,8,300.0,80.0,600.0,12.0,4.0\n"
           "2019,1,1,9,400.0,90.0,700.0,13.0,4.0\n"
           "2019,1,1,10,450.0,95.0,750.0,14.0,4.0\n"
           "2019,1,1,11,470.0,100.0,760.0,15.0,4.0\n";
}

} // namespace solartest
