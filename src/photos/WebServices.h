#pragma once
// Small clients of public web services: the satellite web map opened in the browser at the
// site, the terrain elevation of a point from two elevation services, and a 4096 x 4096 GeoTIFF
// orthophoto of a square around a point from a WMS 1.3.0 map service. Each request runs over
// libcurl with time-outs, a size limit and certificate checks; the given functions below run it
// as a long job (a progress box with Cancel after a moment, the window kept drawn). The services' addresses
// and the orthophoto's log and output files are settings ([Services] "WebMapHost",
// "TerrainElevationHost", "WebElevationHost", "OrthophotoWmsHost", "OrthophotoLogFile",
// "OrthophotoOutputFile", "CA file" in Korvel.ini); a host setting may also hold a whole base
// address with its scheme ("http://127.0.0.1:8080").

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace mx::platform
{
class IniFile;
}

// Opens the web map at OCENTERLat/OCENTERLon in the browser (whatever happens to the elevation
// request) and returns GetTerrainElevation of that point in single precision [m].
float ViewGoogleMap();

// The ground elevation [m] of a WGS84 point from the terrain elevation service; 0.0 on any
// failure (no answer, no "elevation" member), which shows nothing, but a request that failed
// in the program itself (memory running out) is told in a message box.
double GetTerrainElevation(double latitude, double longitude);

// The ground elevation [m] from the second elevation service, in single precision; -9999.0 on
// failure, after a message box that names the failing step or the service's error status.
double GetTerrainElevationFromWeb(double latitude, double longitude);

// Downloads the orthophoto of the square of side d [m] around the point into outputFile,
// logging to the log file of the settings; the bytes now in outputFile, 0 on failure (the file
// is then left as it was, and the log says why).
double DownloadOrthophoto(double latitude, double longitude, double d, const std::string& outputFile);

namespace mx::photos
{

constexpr const char* kWebMapDefaultHost = "maps.google.com";
constexpr const char* kTerrainElevationDefaultHost = "api.opentopodata.org";
constexpr const char* kWebElevationDefaultHost = "api.open-meteo.com";
constexpr const char* kOrthophotoWmsDefaultHost = "services.arcgisonline.com";
// The orthophoto's log and picture, in the work folder unless the settings name other files.
constexpr const char* kOrthophotoLogName = "a.log";
constexpr const char* kOrthophotoPictureName = "a.tif";

constexpr double kNoWebElevation = -9999.0;

struct WebServices
{
    // Scheme and host (and port), no final "/".
    std::string webMapBase = std::string("https://") + kWebMapDefaultHost;
    std::string terrainElevationBase = std::string("https://") + kTerrainElevationDefaultHost;
    std::string webElevationBase = std::string("https://") + kWebElevationDefaultHost;
    std::string orthophotoWmsBase = std::string("https://") + kOrthophotoWmsDefaultHost;
    std::string orthophotoLogFile;    // local path; empty: no log
    std::string orthophotoOutputFile; // local path of the "Download Orthophoto" picture
    std::string caFile;               // extra certificate authorities; empty: the system's
    int connectTimeout_ms = 10000;
    int elevationTimeout_ms = 20000;        // a whole elevation request
    long long elevationMaxBytes = 64 << 10; // an elevation answer is a few hundred bytes
    int downloadStallTimeout_ms = 60000;
    int downloadTimeout_ms = 600000;          // a whole orthophoto
    long long orthophotoMaxBytes = 128 << 20; // 4096 x 4096 RGBA uncompressed is 64 MB
};

// The services as Korvel.ini names them, defaults for missing values (or a null settings file).
// A file setting written on Windows ("d:\a.log") that does not exist here becomes the file of
// that name in workFolder, as do the defaults.
WebServices webServicesFromSettings(const platform::IniFile* ini, const std::string& workFolder);

// A host setting as a base address: "host" gives "https://host"; a value with "://" is taken
// as it is; the final "/" is dropped.
std::string serviceBase(std::string_view setting);

// The requests, numbers with "." whatever the locale.
std::string webMapUrl(std::string_view base, double latitude, double longitude);
std::string terrainElevationUrl(std::string_view base, double latitude, double longitude);
std::string webElevationUrl(std::string_view base, double latitude, double longitude);
// The GetMap request of the square of side d_m around the point (BBOX minLat, minLon, maxLat,
// maxLon with eight decimals).
std::string orthophotoUrl(std::string_view base, double latitude, double longitude, double d_m);

// The number after the first quoted "elevation" key and the colon after it; 0.0 when there is
// none (a missing key, null, text).
double terrainElevationFromReply(std::string_view reply);
// The number the reply begins with; a JSON reply's first "elevation" value when it does not
// begin with one; 0.0 when neither is there.
double webElevationFromReply(std::string_view reply);

// The status strip text of "Show on GoggleMap": the elevation truncated toward zero.
std::string terrainHeightText(float elevation_m);

// Asked now and then while a request runs; false cancels it (the request then fails).
using RequestProgress = std::function<bool(int percent)>;

// The elevation request of GetTerrainElevation against the services given.
double terrainElevation(const WebServices& services, double latitude, double longitude,
                        const RequestProgress& progress = {});

struct WebElevation
{
    double elevation_m = kNoWebElevation;
    std::string message; // for the message box; empty when there is nothing to show
};
// The elevation request of GetTerrainElevationFromWeb; never shows anything. A cancelled
// request gives -9999.0 without a message.
WebElevation webElevation(const WebServices& services, double latitude, double longitude,
                          const RequestProgress& progress = {});

// The download of DownloadOrthophoto with its log lines written to log (may be null). Only a
// complete GeoTIFF answered with status 200 replaces outputFile; the bytes of any other answer
// are counted in the log and the result is 0.
double downloadOrthophoto(const WebServices& services, double latitude, double longitude, double d_m,
                          const std::string& outputFile, std::FILE* log,
                          const RequestProgress& progress = {});

} // namespace mx::photos
