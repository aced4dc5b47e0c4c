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

// The data rows of the summary CSV's lines, read as RFC 4180 records (a quoted field may hold
// commas and line ends); the header record left out. Every record after it counts as a row,
// complete or not.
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
    double shadedPercent = 0;      // shaded share of the direct-sun hours [%]; 0 without them
    double totalShadingLoss = 0;   // kWh lost to shade, summed from the rows (as Annual_kWh counts)
    double shadingLossPercent = 0; // the energy share lost to shade [%]: loss / (annual + loss)
    double specificYield = 0;      // kWh per kWp; 0 without power
    double systemAverage = 0;      // kWh per panel; 0 without panels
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
    int length_mm = 0, width_mm = 0;        // 0 when not known (read back from a summary CSV)
    double tempCoeff_percentPerC = 0;       // of Pmax; 0 when not known
    double bifacialFactor_percent = -1;     // -1 when not known
    double degradation_percentPerYear = -1; // -1 when not known
    bool complete = false;                  // dimensions and temperature coefficient known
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
    // Where the hourly climate file came from: the service this run downloaded it from ("PVGIS"
    // or "NASA POWER"); empty when the file was found beside the model (put there by the user or
    // left by an earlier run), or when no run names it.
    std::string climateSource;
    std::string climateFile; // the file the analysis read; empty when not known
};

// "Single-point" or "Multi-point (4 corners + center)".
const char* shadingMethodText(bool onlyCenter);
// "Power optimizer" or "String inverter".
const char* inverterText(int optimizerType);

// Whether the module type's back side adds energy: known and with a bifacial factor above 0.
bool isBifacialModule(const std::vector<ModuleFacts>& modules, const std::string& type);

// The project name: the customer when given (without control characters), else the model's
// file name without extension, else the CSV's.
std::string projectName(const ReportContext& context, const std::string& csvPath);

// The local date and time now as "yyyy-mm-dd hh:nn".
std::string localMinuteText();

} // namespace mx::solar
