/*
 * Builds the addresses of web map, elevation and orthophoto requests from the settings, runs the
 * requests and turns the answers into a height or a stored picture. The functions in mx::photos
 * work on a WebServices value and a progress callback and show no messages. The global functions
 * at the end build that value anew for each call, run the request inside a long job and report
 * what went wrong. Cancelling travels the other way: a false from the job's progress call passes
 * through RequestProgress to the HTTP options.
 */
#include "photos/WebServices.h"

#include "core/Numbers.h"
#include "platform/Http.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace mx::photos
{
namespace
{

constexpr const char* kSection = "Services";
// How much of each reply the parsers look at: the key must come early in the answer.
constexpr size_t kTerrainReplyLimit = 4095;
constexpr size_t kWebElevationReplyLimit = 1023;
// What the log keeps of an answer that was not taken.
constexpr size_t kLoggedAnswerLimit = 2048;

std::string fixed(double value, int decimals)
{
    return core::formatFixed(value, decimals);
}

// Moves the caller's view forward in place. The blanks are listed by hand, so the result does not
// depend on the locale.
void skipBlanks(std::string_view& text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n' || text.front() == '\f' || text.front() == '\v'))
        text.remove_prefix(1);
}

// The text after the first quoted "elevation" key and the first ":" after it; nullopt when
// either is missing.
std::optional<std::string_view> afterElevationKey(std::string_view reply)
{
    // The quotes are part of the search, so a longer key that merely starts with elevation does
    // not match.
    const size_t key = reply.find("\"elevation\"");
    if (key == std::string_view::npos)
        return std::nullopt;
    const size_t colon = reply.find(':', key);
    if (colon == std::string_view::npos)
        return std::nullopt;
    return reply.substr(colon + 1);
}

// A null ini, a missing key and a blank value all give the default file. The folder and name are
// simply joined, so workFolder has to end with its separator.
std::string pathSetting(const platform::IniFile* ini, const char* key, const std::string& workFolder,
                        const char* defaultName)
{
    const std::string inWorkFolder = workFolder + defaultName;
    const std::string value = ini ? platform::trim(ini->ReadString(kSection, key, "")) : std::string();
    if (value.empty())
        return inWorkFolder;
    // The default path also serves as the fallback for a Windows path that has no local
    // counterpart.
    return platform::windowsPathToLocal(value, inWorkFolder);
}

bool looksLikeTiff(const std::string& path, std::string& why)
{
    char magic[4] = {};
    // Stays below 4 for a missing or very short file, and the shorter view then equals none of the
    // signatures.
    size_t got = 0;
    if (std::FILE* in = std::fopen(path.c_str(), "rb"))
    {
        got = std::fread(magic, 1, sizeof magic, in);
        std::fclose(in);
    }
    const std::string_view m(magic, got);
    using namespace std::string_view_literals;
    // The byte order marks II and MM, each with version 42 ('*', classic TIFF) or 43 ('+',
    // BigTIFF). The sv suffix keeps the zero bytes in the comparison; plain C strings would end at
    // them.
    if (m == "II*\0"sv || m == "MM\0*"sv || m == "II+\0"sv || m == "MM\0+"sv)
        return true;
    why = "The answer is no TIFF picture";
    return false;
}

// Uses the error_code overload, so a missing file counts as 0 bytes instead of throwing.
long long sizeOfFile(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<long long>(size);
}

} // namespace

std::string serviceBase(std::string_view setting)
{
    std::string base = platform::trim(setting);
    if (base.find("://") == std::string::npos)
        base = "https://" + base;
    return platform::withoutFinalSlash(std::move(base));
}

WebServices webServicesFromSettings(const platform::IniFile* ini, const std::string& workFolder)
{
    WebServices s;
    if (ini)
    {
        s.webMapBase = serviceBase(ini->ReadString(kSection, "WebMapHost", kWebMapDefaultHost));
        s.terrainElevationBase =
            serviceBase(ini->ReadString(kSection, "TerrainElevationHost", kTerrainElevationDefaultHost));
        s.webElevationBase =
            serviceBase(ini->ReadString(kSection, "WebElevationHost", kWebElevationDefaultHost));
        s.orthophotoWmsBase =
            serviceBase(ini->ReadString(kSection, "OrthophotoWmsHost", kOrthophotoWmsDefaultHost));
        s.caFile = platform::trim(ini->ReadString(kSection, "CA file", ""));
    }
    // Set outside the branch because the file defaults depend on workFolder, even when there is no
    // settings file.
    s.orthophotoLogFile = pathSetting(ini, "OrthophotoLogFile", workFolder, kOrthophotoLogName);
    s.orthophotoOutputFile = pathSetting(ini, "OrthophotoOutputFile", workFolder, kOrthophotoPictureName);
    return s;
}

std::string webMapUrl(std::string_view base, double latitude, double longitude)
{
    // Six decimals resolve about 0.1 m of latitude. The point 48.2, 16.3 gives
    // "/?q=48.200000,16.300000&z=17&t=k" after the base.
    return serviceBase(base) + "/?q=" + fixed(latitude, 6) + "," + fixed(longitude, 6) + "&z=17&t=k";
}

std::string terrainElevationUrl(std::string_view base, double latitude, double longitude)
{
    return serviceBase(base) + "/v1/aster30m?locations=" + fixed(latitude, 6) + "," + fixed(longitude, 6);
}

std::string webElevationUrl(std::string_view base, double latitude, double longitude)
{
    return serviceBase(base) + "/v1/elevation?latitude=" + fixed(latitude, 6) +
           "&longitude=" + fixed(longitude, 6);
}

std::string orthophotoUrl(std::string_view base, double latitude, double longitude, double d_m)
{
    // 111000 m to a degree, and pi to eight decimals, as the service's users compute the box.
    const double latDelta = d_m / 111000.0 / 2.0;
    // A degree of longitude shrinks with the cosine of the latitude, so the box needs more degrees
    // east to west to stay square on the ground. At latitude 60 with d_m = 1110, latDelta is 0.005
    // and lonDelta 0.01.
    const double lonDelta = d_m / (std::cos(latitude * 3.14159265 / 180.0) * 111000.0) / 2.0;
    // Latitude first: EPSG:4326 orders its axes so under WMS 1.3.0.
    const std::string box = fixed(latitude - latDelta, 8) + "," + fixed(longitude - lonDelta, 8) + "," +
                            fixed(latitude + latDelta, 8) + "," + fixed(longitude + lonDelta, 8);
    // Equal width and height suit the square box: 1110 m over 4096 pixels is about 0.27 m to a
    // pixel.
    return serviceBase(base) +
           "/arcgis/services/World_Imagery/MapServer/WMSServer?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap"
           "&LAYERS=0&STYLES=&CRS=EPSG:4326&BBOX=" +
           box + "&WIDTH=4096&HEIGHT=4096&FORMAT=image/geotiff";
}

// A point at exactly 0 m and a reply without a number give the same result, so callers cannot tell
// them apart.
double terrainElevationFromReply(std::string_view reply)
{
    std::optional<std::string_view> value = afterElevationKey(reply);
    if (!value)
        return 0.0;
    skipBlanks(*value);
    return core::scanNumber(*value).value_or(0.0);
}

double webElevationFromReply(std::string_view reply)
{
    std::string_view text = reply;
    skipBlanks(text);
    // A plain-text answer is finished here. A JSON answer starts with "{", which is no number, and
    // goes on to the key search.
    if (const auto number = core::scanNumber(text))
        return *number;
    // The service answers {"elevation":[45.0]}: its first value.
    std::optional<std::string_view> value = afterElevationKey(reply);
    if (!value)
        return 0.0;
    skipBlanks(*value);
    // Steps over the array bracket: "[45.0]}" becomes "45.0]}", whose leading number is 45. An
    // empty array leaves "]" and gives 0.0.
    if (!value->empty() && value->front() == '[')
    {
        value->remove_prefix(1);
        skipBlanks(*value);
    }
    return core::scanNumber(*value).value_or(0.0);
}

std::string terrainHeightText(float elevation_m)
{
    // Truncated toward zero; a value no int can hold shows as 0 rather than as garbage.
    const bool representable = std::isfinite(elevation_m) && std::fabs(elevation_m) < 2.0e9f;
    // 153.9 shows as 153 and -3.7 as -3. The limit of 2.0e9 lies below the largest 32-bit int,
    // 2147483647; converting a value outside the range, or a NaN, would be undefined.
    const int h = representable ? static_cast<int>(elevation_m) : 0;
    return "Terrain is  " + std::to_string(h) + "m above sea level";
}

// The request settings both elevation services share: the agent text, the CA file and the
// elevation time-outs; bypassCaches asks for a fresh answer.
static platform::HttpOptions elevationRequest(const WebServices& services, const char* agent,
                                              bool bypassCaches, const RequestProgress& progress)
{
    platform::HttpOptions options;
    options.userAgent = agent;
    options.caFile = services.caFile;
    options.connectTimeout_ms = services.connectTimeout_ms;
    // The stall limit equals the total limit, so one setting bounds the whole elevation request.
    options.stallTimeout_ms = services.elevationTimeout_ms;
    options.totalTimeout_ms = services.elevationTimeout_ms;
    options.maxBytes = services.elevationMaxBytes;
    options.bypassCaches = bypassCaches;
    // An empty std::function throws when called, so the hook is set only for a real callback. The
    // callback is captured by copy because the options outlive this function's reference to it.
    // The byte counts are ignored and the percentage stays 0; the call serves to let the user
    // cancel.
    if (progress)
        options.progress = [progress](long long, long long) { return progress(0); };
    return options;
}

double terrainElevation(const WebServices& services, double latitude, double longitude,
                        const RequestProgress& progress)
{
    // The false lets a cache answer this request, whereas webElevation asks for a fresh reply.
    const platform::HttpOptions options = elevationRequest(services, "TerrainQuery/1.0", false, progress);
    std::string reply;
    const platform::HttpResult r = platform::httpGet(
        terrainElevationUrl(services.terrainElevationBase, latitude, longitude), reply, options);
    // The result carries no reason for a failure; a caller that needs one has to use webElevation,
    // which fills a message.
    if (!r.connected)
        return 0.0;
    // Whatever the status: an error answer has no elevation member and gives 0.
    return terrainElevationFromReply(std::string_view(reply).substr(0, kTerrainReplyLimit));
}

WebElevation webElevation(const WebServices& services, double latitude, double longitude,
                          const RequestProgress& progress)
{
    const platform::HttpOptions options =
        elevationRequest(services, "OpenMeteoElevation/1.0", true, progress);
    std::string reply;
    const platform::HttpResult r =
        platform::httpGet(webElevationUrl(services.webElevationBase, latitude, longitude), reply, options);
    // Starts as kNoWebElevation with an empty message, so each return below sets only what differs
    // from a silent failure.
    WebElevation result;
    // Converted to unsigned long to match the %lu in the messages.
    const unsigned long code = static_cast<unsigned long>(r.errorNumber);
    // Tested before the connection state, so that a request the user stopped is not reported as a
    // failed connection.
    if (r.cancelled)
        return result;
    if (!r.connected)
    {
        using Failure = platform::HttpResult::Failure;
        if (r.failure == Failure::ClientStart)
            result.message = platform::format("Failed to initialize Internet. Error: %lu\n", code);
        else if (r.failure == Failure::Connect)
            result.message = platform::format("Failed to connect. Error: %lu\n", code);
        else
            result.message = platform::format("Failed to send request. Error: %lu\n", code);
        return result;
    }
    // The cut text serves both the parser and the error message, which keeps a long error page out
    // of the message box.
    const std::string_view body = std::string_view(reply).substr(0, kWebElevationReplyLimit);
    const unsigned long status = static_cast<unsigned long>(r.status);
    // Only status 200 can give a height. The conversion to float rounds it to single precision, so
    // 45.1 comes back as about 45.099998. A complete answer without a number gives 0.0, not
    // kNoWebElevation.
    if (r.status == 200)
    {
        // A reply cut short counts as a failed read: no value, no message.
        if (r.complete)
            result.elevation_m = static_cast<float>(webElevationFromReply(body));
        return result;
    }
    if (!body.empty())
        result.message =
            platform::format("Server returned error %lu: %s\n", status, std::string(body).c_str());
    else
        result.message = platform::format("Server returned error %lu\n", status);
    return result;
}

// Runs in three stages: log the address, download with a check of the received file, then sort the
// outcome into one log entry per case. Each failure returns 0, so a positive result means that a
// picture was stored.
double downloadOrthophoto(const WebServices& services, double latitude, double longitude, double d_m,
                          const std::string& outputFile, std::FILE* log, const RequestProgress& progress)
{
    auto logLine = [log](const std::string& line)
    {
        // Checking here lets the rest of the function log without regard to a null log.
        if (log)
            std::fputs(line.c_str(), log);
    };
    const std::string url = orthophotoUrl(services.orthophotoWmsBase, latitude, longitude, d_m);
    logLine("Downloading orthophoto: " + url + "\n");

    platform::HttpOptions options;
    options.userAgent = "OrthophotoDownloader/1.0";
    options.caFile = services.caFile;
    options.connectTimeout_ms = services.connectTimeout_ms;
    options.stallTimeout_ms = services.downloadStallTimeout_ms;
    options.totalTimeout_ms = services.downloadTimeout_ms;
    options.maxBytes = services.orthophotoMaxBytes;
    options.bypassCaches = true;
    long long received = 0;
    // The hook refers to local variables, which is sound because they live until httpDownload has
    // returned. It keeps the largest byte count seen, for the log.
    options.progress = [&received, &progress](long long bytes, long long expected)
    {
        received = std::max(received, bytes);
        // Without a callback the answer is true, so the download goes on. An unknown total gives 0
        // percent and avoids a division by zero; 32 of 128 bytes give 25.
        return !progress || progress(expected > 0 ? static_cast<int>(bytes * 100 / expected) : 0);
    };
    // Stays 0 unless accept runs. When an answer is refused, the log takes the largest of this,
    // received and the error body's size, since some of them may be 0.
    long long checkedSize = 0;
    // Decides whether the temporary file may replace outputFile. The size is taken before the
    // signature test, so it is known for a refused file too.
    auto accept = [&checkedSize](const std::string& temp, std::string& why)
    {
        checkedSize = sizeOfFile(temp);
        return looksLikeTiff(temp, why);
    };
    std::string errorBody;
    const platform::HttpResult r = platform::httpDownload(url, outputFile, options, accept, &errorBody);

    using Failure = platform::HttpResult::Failure;
    // The particular causes are sorted out before the general connection test further down, which
    // could otherwise log them under its own less exact text.
    if (r.failure == Failure::ClientStart)
    {
        logLine("ERROR: InternetOpen failed\n");
        return 0;
    }
    if (r.failure == Failure::TargetFile)
    {
        logLine("ERROR: Cannot create output file: " + outputFile + "\n");
        return 0;
    }
    if (r.cancelled)
    {
        logLine("Download cancelled\n");
        return 0;
    }
    if (!r.connected)
    {
        logLine("ERROR: InternetOpenUrl failed\n");
        logLine(r.error + "\n");
        return 0;
    }
    if (!r.stored)
    {
        // The answer is counted and kept in the log only: a picture from an earlier download
        // stays in place of an error page or a broken transfer.
        const long long bytes = std::max({received, checkedSize, static_cast<long long>(errorBody.size())});
        logLine(platform::format("ERROR: Answer not taken (HTTP status %ld, %lld bytes): %s\n", r.status,
                                 bytes, r.error.c_str()));
        // The start of the error body often says why the service refused; the limit keeps the log
        // short.
        if (!errorBody.empty())
            logLine(errorBody.substr(0, kLoggedAnswerLimit) + "\n");
        return 0;
    }
    // Measured on the stored file rather than taken from the progress count, so the result
    // describes what is on disk.
    const long long bytes = sizeOfFile(outputFile);
    logLine(platform::format("Downloaded %lld bytes to %s\n", bytes, outputFile.c_str()));
    // A double holds whole numbers up to 2^53 exactly, far above the size limit of a download.
    return static_cast<double>(bytes);
}

} // namespace mx::photos

namespace
{

mx::photos::WebServices servicesOfSettings()
{
    return mx::photos::webServicesFromSettings(KORVELINI, KORVEL_T);
}

// Runs request(progress) as a long job titled title; false, with error set, when the job failed
// in the program itself (the request's own failures are its result's business).
bool requestAsJob(const char* title, const std::function<void(const mx::photos::RequestProgress&)>& request,
                  std::string& error)
{
    // Only a job that ended as Failed gives false. A cancelled one gives true, and the caller then
    // returns whatever its request left in the result.
    return mx::shell::runLongJob(
               {.title = title},
               [&](mx::shell::JobControl& job)
               {
                   // Passes on the job's answer, through which a cancel reaches the running
                   // transfer.
                   request([&job](int percent) { return job.progress(percent); });
                   // The job counts as done even when the service gave no answer; that outcome is
                   // already in the variables the request captured.
                   return true;
               },
               error) != mx::shell::JobEnd::Failed;
}

} // namespace

float ViewGoogleMap()
{
    const mx::photos::WebServices services = servicesOfSettings();
    // The browser is opened first, so the map does not wait for the elevation request, which may
    // take until its time-out.
    mx::platform::openDocument(mx::photos::webMapUrl(services.webMapBase, OCENTERLat, OCENTERLon));
    return static_cast<float>(GetTerrainElevation(OCENTERLat, OCENTERLon));
}

double GetTerrainElevation(double latitude, double longitude)
{
    const mx::photos::WebServices services = servicesOfSettings();
    // Returned as it is when the request is cancelled before it yields a height.
    double elevation = 0.0;
    std::string error;
    // The lambda writes to local variables by reference, which relies on the job being over when
    // requestAsJob returns.
    if (!requestAsJob(
            "Terrain elevation",
            [&](const mx::photos::RequestProgress& progress)
            { elevation = mx::photos::terrainElevation(services, latitude, longitude, progress); },
            error))
    {
        ShowMessage("The terrain elevation could not be asked for:\n" + error);
        return 0.0;
    }
    return elevation;
}

double GetTerrainElevationFromWeb(double latitude, double longitude)
{
    const mx::photos::WebServices services = servicesOfSettings();
    mx::photos::WebElevation result;
    std::string error;
    if (!requestAsJob(
            "Terrain elevation",
            [&](const mx::photos::RequestProgress& progress)
            { result = mx::photos::webElevation(services, latitude, longitude, progress); },
            error))
    {
        // Discards anything the failed job left behind and brings back -9999.0 before the message
        // is set.
        result = {};
        result.message = "The terrain elevation could not be asked for:\n" + error;
    }
    // Shown after the job has ended, with one call for both service errors and job failures. A
    // cancelled request has no message and returns -9999.0 silently.
    if (!result.message.empty())
        ShowMessage(result.message);
    return result.elevation_m;
}

double DownloadOrthophoto(double latitude, double longitude, double d, const std::string& outputFile)
{
    const mx::photos::WebServices services = servicesOfSettings();
    std::FILE* log = nullptr;
    // Mode "w" starts the log afresh for each download. If the file cannot be opened, log stays
    // null and the download runs without one.
    if (!services.orthophotoLogFile.empty())
        log = KORVELfopen(services.orthophotoLogFile, "w");
    // setvbuf has to come before any other operation on the stream, so it directly follows the
    // opening.
    if (log)
        std::setvbuf(log, nullptr, _IONBF, 0); // every line on disk at once
    double bytes = 0;
    std::string error;
    if (!requestAsJob(
            "Download Orthophoto",
            [&](const mx::photos::RequestProgress& progress) {
                bytes = mx::photos::downloadOrthophoto(services, latitude, longitude, d, outputFile, log,
                                                       progress);
            },
            error))
    {
        // The command that asked says the download failed and points to the log.
        bytes = 0;
        // Written directly, because a job that failed this way may not have reached the log lines
        // of downloadOrthophoto.
        if (log)
            std::fputs(("ERROR: " + error + "\n").c_str(), log);
    }
    // Closed only after the job, since the download writes through this same stream.
    if (log)
        std::fclose(log);
    return bytes;
}
