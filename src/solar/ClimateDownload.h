#pragma once
// The site's climate data: the averaged hourly climate file "PVGIST_H.csv" beside the model.
// When it exists it is used (no request) once its content passed the checks of
// solar/ClimateFileCheck.h. Otherwise the hourly series 2018-2023 of the PVGIS service is
// fetched for the model centre, or, when PVGIS cannot be reached, the NASA POWER hourly point
// series, converted to the same raw layout; the raw series is then averaged. Every download is
// checked (HTTP 200, complete, within its size limit, a whole year of hours that reads
// completely) before it replaces a file, and the averaged year must cover the site's daylight,
// so an error page or a garbled answer is never cached as the site's climate. Each request has
// a time limit of 5 minutes and a size limit of 32 MB (a six-year series is about 3 MB). The
// services' base addresses are settings ([Services] "PVGIS", "NASA POWER", "CA file" in
// Korvel.ini).

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace mx::platform
{
class IniFile;
}

// The hourly climate file for the current model (GlobalModelFileName, OCENTERLat, OCENTERLon,
// OCENTER, KORVEL_T, KORVELINI), downloaded as a long job when missing: its path, or an empty
// string after showing why there is none (the service, its error and the way out).
std::string DownloadPVGISTdata();

// The NASA POWER request for a point into out (outsz bytes, cut at the buffer's end), with the
// NASA POWER address of the settings.
void BuildNASAUrl_UTC(double lat, double lon, char* out, std::size_t outsz);

namespace mx::solar
{

constexpr const char* kRawClimateFile = "PVGIST_R.csv";
constexpr const char* kNasaRawFile = "NASA_POWER_raw.csv";
constexpr const char* kPvgisDefaultBase = "https://re.jrc.ec.europa.eu";
constexpr const char* kNasaDefaultBase = "https://power.larc.nasa.gov";

struct ClimateServices
{
    std::string pvgisBase = kPvgisDefaultBase; // scheme and host, no final "/"
    std::string nasaBase = kNasaDefaultBase;
    std::string caFile; // extra certificate authorities; empty: the system's
    int connectTimeout_ms = 20000;
    int stallTimeout_ms = 120000; // the services may think a while before the first byte
    int totalTimeout_ms = 300000;
    long long maxBytes = 32 << 20;
};

// The services as Korvel.ini names them; defaults for missing values (or a null settings file).
ClimateServices climateServicesFromSettings(const platform::IniFile* ini);

// The two requests, coordinates with six decimals and a decimal point.
std::string pvgisRequestUrl(const std::string& base, double latitude, double longitude);
std::string nasaRequestUrl(const std::string& base, double latitude, double longitude);

// The "message" of a service's JSON error answer; the answer's first line when it has none.
std::string serviceErrorMessage(const std::string& answer);

struct ClimateRequest
{
    std::string modelFile;  // the hourly file goes into its folder
    std::string workFolder; // KORVEL_T: the raw files
    double latitude = 0, longitude = 0;
    double altitude_m = 0; // project altitude for the temperature and wind correction
    ClimateServices services;
    std::FILE* log = nullptr;                       // the comprehensive log, may be null
    std::function<void(const std::string&)> status; // status texts, may be empty
    std::function<bool(int percent)> progress;      // false cancels, may be empty
};

struct ClimateOutcome
{
    std::string path;    // the hourly climate file; empty when there is none
    std::string message; // what to tell the user when path is empty ("" after a cancel)
    bool downloaded = false;
    bool cancelled = false;
    std::string source; // "PVGIS" or "NASA POWER" after a download
};

// The file beside the model, checked when it exists, otherwise downloaded, averaged and checked.
// A failure's message names the file or each service asked with its error, and the way out.
ClimateOutcome obtainClimateFile(const ClimateRequest& request);

// The request for the current model and the settings (status and progress left empty).
ClimateRequest currentClimateRequest();

// obtainClimateFile as a long job: status texts and progress go to its box, Cancel stops it.
ClimateOutcome obtainClimateFileAsJob(ClimateRequest request);

} // namespace mx::solar
