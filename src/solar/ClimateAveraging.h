#pragma once
// The averaged hourly climate file: a downloaded series of several years ("PVGIST_R.csv", the
// raw hourly climate layout) becomes one typical year of daylight hours ("PVGIST_H.csv"): for
// every calendar day and UTC hour the mean beam, diffuse and reflected irradiance and, when the
// series has them, the mean air temperature and wind speed, corrected for the site's altitude.

#include <cstdio>
#include <string>

// Averages inputCsv into outputCsv with the project altitude of OCENTER; a missing input shows
// "PVGIS CSV file not found: " and the path and writes nothing.
void CreateHourlyIrradianceFromDownloadedCSV(const std::string& inputCsv, const std::string& outputCsv);

namespace mx::solar
{

// The name of the averaged file beside the model, and its header's fixed part.
constexpr const char* kHourlyClimateFile = "PVGIST_H.csv";
constexpr const char* kHourlyClimateHeader =
    "MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,AvgReflectedIrradiance";

// True when a line is the raw layout's header: it holds "time" and "Gb(i)" or "G(i)".
bool isRawClimateHeader(const std::string& line);

// value rounded once at the given decimals or at 6 significant digits, whichever cuts first
// (half away from zero), written in fixed point with exactly that many decimals.
std::string sixDigitFixed(double value, int decimals);

// Averages the raw series at inputCsv into outputCsv (CR LF line ends, written whole). The
// project altitude [m] corrects temperature (-6.5 K per km) and wind (+20 % per km) when above 0.
// Diagnostic lines go to log (may be null). The input is read line by line, lines of at most
// 4096 characters. False, with error set (a text for the user), when the input cannot be read
// or the output cannot be written; nothing is written then.
bool averageHourlyClimate(const std::string& inputCsv, const std::string& outputCsv, double projectAltitude_m,
                          std::FILE* log, std::string& error);
// The same, giving the averaged file's text instead of writing it.
bool averageHourlyClimateText(const std::string& inputCsv, double projectAltitude_m, std::FILE* log,
                              std::string& text, std::string& error);

// The hours of a common year.
constexpr int kHoursOfAYear = 8760;

// Whether a downloaded raw series parses completely into at least a whole year of hours: the
// table header names the irradiance and sun-height columns, every data line (one that starts
// with a time stamp) has as many fields as the header, a valid time stamp and a plausible
// number in every column the averaging reads, and every hour of a common year is there. False,
// with why set ("line 12 has 13 fields where the header names 8 ..."), otherwise.
bool checkRawClimateSeries(const std::string& path, std::string& why);

} // namespace mx::solar
