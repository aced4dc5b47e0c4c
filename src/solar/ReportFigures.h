#pragma once
// What the HTML analysis report and its documentation page are made of: the summary CSV read
// back as rows, the page figures computed from them, and the settings and site of the report.

#include <string>
#include <vector>

namespace mx::solar
{

// One line of the summary CSV split at commas (27 columns when whole).
struct SummaryRow
{
    std::vector<std::string> fields;
    bool complete() const { return fields.size() >= 27; }
    const std::string& field(size_t i) const;
    double number(size_t i) const; // 0 when the cell does not read as a number
    long long integer(size_t i) const;
};

// The data rows of the summary CSV's lines (the header, line 0, left out); every line after the
// header counts as a row, complete or not.
std::vector<SummaryRow> summaryRows(const std::vector<std::string>& lines);

// The rating of one panel in kW from the PowerRating_W cell: watts (above 100) or kilowatts.
double powerCell_kW(double cell);

struct ReportFigures
{
    double minEnergy = 0, maxEnergy = 0; // Annual_kWh over the complete rows
    double totalPower = 0;               // kW
    double totalAnnual = 0;              // kWh
    long long totalShadedHours = 0, totalDirectSunHours = 0;
    int panelCount = 0; // rows after the header, complete or not
    double avgShadedHours = 0, avgDirectSunHours = 0;
    double shadedPercent = 0; // 0 without direct-sun hours
    double specificYield = 0; // kWh per kWp; 0 without power
    double systemAverage = 0; // kWh per panel; 0 without panels
    double energyRange = 0, minimumSignificantVariation = 0;
    bool useUniformColoring = false;
    double monthly[12] = {}; // kWh, sums over the complete rows
};

ReportFigures reportFigures(const std::vector<SummaryRow>& rows);

// One module type of the analysed panels, as the analysis used it.
struct ModuleFacts
{
    std::string type;
    int panels = 0;
    double power_W = 0;
    double efficiency_percent = 0;
    int length_mm = 0, width_mm = 0;  // 0 when not known (read back from a summary CSV)
    double tempCoeff_percentPerC = 0; // of Pmax; 0 when not known
    bool complete = false;            // dimensions and temperature coefficient known
};

// The settings and site a report shows.
struct ReportContext
{
    std::string modelFile; // GlobalModelFileName
    std::string customer;  // Customer
    double latitude = 0, longitude = 0;
    float realFactor = 1.0f;
    bool onlyCenter = false;
    int optimizerType = 0;
    std::string companyName = "Modelux Solar";
    std::string webMapBase = "https://www.google.com";
    std::string pvgisBase = "https://re.jrc.ec.europa.eu";
    std::string generated; // local date and time "yyyy-mm-dd hh:nn"
    // The site, looked up once per report.
    std::string address = "Unknown location";
    std::string country;
    std::string latitudeText, longitudeText; // HTML-ready degree texts
    // The parameters the analysis used, stated on the documentation page.
    std::vector<ModuleFacts> modules; // empty: taken from the summary CSV
    double minimumAltitude_deg = 5.0, maximumIncidence_deg = 80.0;
    int climateFirstYear = 2018, climateLastYear = 2023;
    std::string climateSource = "PVGIS";
};

// "Single-point" or "Multi-point (4 corners + center)".
const char* shadingMethodText(bool onlyCenter);
// "Power optimizer" or "String inverter".
const char* inverterText(int optimizerType);

// The project name: the customer when given, else the model's file name without extension,
// else the CSV's.
std::string projectName(const ReportContext& context, const std::string& csvPath);

// The local date and time now as "yyyy-mm-dd hh:nn".
std::string localMinuteText();

} // namespace mx::solar
