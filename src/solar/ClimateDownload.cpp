/*
 * Supplies the averaged hourly climate file of a model, reusing the one beside it or building it
 * from a web service. PVGIS is asked first, and NASA POWER when PVGIS gives no usable answer;
 * either way the work folder ends up with a raw series in one layout, which is averaged, checked
 * against the site's sun path and then stored. An outcome carries a path on success and otherwise
 * a message or the cancelled flag. The job wrapper adds progress and cancelling, and the global
 * functions at the end serve callers that work with the current model.
 */
#include "solar/ClimateDownload.h"

#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/Http.h"
#include "platform/IniFile.h"
#include "platform/Json.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "solar/ClimateAveraging.h"
#include "solar/ClimateFileCheck.h"
#include "solar/NasaPower.h"
#include "solar/SunPath.h"

#include <cstring>

namespace mx::solar
{
namespace
{

constexpr const char* kUserAgent = "ZIDIVOdiruvazur";
// The year of every sun path of an analysis, and of the site's hours a climate file must cover.
constexpr int kClimateYear = 2025;

// True when one of the file's first lines satisfies test (the table header of a service).
bool fileHasLine(const std::string& path, const std::function<bool(const std::string&)>& test)
{
    // The reader's error is dropped on purpose of this test: a file that can't be read simply has
    // no matching line.
    bool found = false;
    std::string ignored;
    platform::readLines(
        path, {.maxLength = 4096, .maxLines = 200},
        [&](std::string_view line, size_t)
        {
            found = test(std::string(line));
            // Returning false stops the reading at the first match.
            return !found;
        },
        ignored);
    return found;
}

platform::HttpOptions httpOptions(const ClimateRequest& request)
{
    platform::HttpOptions options;
    options.userAgent = kUserAgent;
    options.caFile = request.services.caFile;
    options.connectTimeout_ms = request.services.connectTimeout_ms;
    options.stallTimeout_ms = request.services.stallTimeout_ms;
    options.totalTimeout_ms = request.services.totalTimeout_ms;
    options.maxBytes = request.services.maxBytes;
    if (request.progress)
        options.progress = [progress = request.progress](long long received, long long expected)
        { return progress(expected > 0 ? static_cast<int>(received * 100 / expected) : 0); };
    return options;
}

void logText(std::FILE* log, const std::string& text)
{
    if (log)
        std::fputs(text.c_str(), log);
}

// The distinction steers obtainClimateFile: Failed leads on to the second service, while Refused
// and Cancelled end the attempt.
enum class Fetch
{
    Stored,   // the checked answer is in place
    Refused,  // the service answered with an error about the request
    Failed,   // no usable answer (unreachable, broken off, server error, not a whole year)
    Cancelled // the user stopped it
};

struct Fetched
{
    Fetch kind = Fetch::Failed;
    std::string error; // what went wrong, as the user should read it
};

// The error of a failed transfer, with the HTTP status when the server answered.
std::string transferError(const platform::HttpResult& result)
{
    // Adds the status where it tells something new: not for 200, and not when the error text
    // already names it.
    if (result.connected && result.status != 200 && !result.error.empty() &&
        result.error.find("HTTP status") == std::string::npos)
        return result.error + " (HTTP status " + std::to_string(result.status) + ")";
    return result.error;
}

Fetched fetchPvgis(const ClimateRequest& request, const std::string& rawPath)
{
    const std::string url = pvgisRequestUrl(request.services.pvgisBase, request.latitude, request.longitude);
    logText(request.log, "=== PVGIS Download Request ===\nURL: " + url + "\nTarget CSV: " + rawPath + "\n");
    std::string errorBody;
    // The test runs on the temporary file, before anything counts as stored at rawPath.
    const platform::HttpResult result = platform::httpDownload(
        url, rawPath, httpOptions(request),
        [](const std::string& temp, std::string& why)
        {
            // Tried first because it looks at the opening lines alone and gives a plainer reason
            // when the answer is no table at all.
            if (!fileHasLine(temp, isRawClimateHeader))
            {
                why = "the answer holds no hourly table";
                return false;
            }
            // Only a whole year that reads completely is cached: a short or garbled answer
            // would otherwise be the site's climate for good.
            if (!checkRawClimateSeries(temp, why))
            {
                // The check words its reason without a subject, so "holds 5000 of the 8760 hours
                // of a year" becomes a full sentence here.
                why = "the answer " + why;
                return false;
            }
            return true;
        },
        &errorBody);
    if (result.stored)
        return {Fetch::Stored, {}};
    logText(request.log, "PVGIS download failed: " + result.error + "\n");
    // Tested before the status, so that a stop by the user is not reported as a fault of the
    // service.
    if (result.cancelled)
        return {Fetch::Cancelled, {}};
    // A 4xx answer is the service's word on this request (a point at sea, for instance): asking
    // another service would not change it.
    if (result.connected && result.status >= 400 && result.status < 500)
    {
        // The service's own words come first; the transfer's error fills in when the body gives
        // none.
        std::string message = serviceErrorMessage(errorBody);
        if (message.empty())
            message = result.error;
        return {Fetch::Refused, message + " (HTTP status " + std::to_string(result.status) + ")"};
    }
    return {Fetch::Failed, transferError(result)};
}

Fetched fetchNasa(const ClimateRequest& request, const std::string& rawPath)
{
    std::string folder = platform::folderOf(rawPath);
    // A bare file name has no folder, and the program's own folder is then used for the
    // intermediate file.
    if (folder.empty())
        folder = platform::executableFolder();
    const std::string nasaPath = folder + kNasaRawFile;
    const std::string url = nasaRequestUrl(request.services.nasaBase, request.latitude, request.longitude);
    logText(request.log, "*** NASA POWER Download Request ***\nURL: " + url + "\nTemp CSV: " + nasaPath +
                             "\nTarget CSV: " + rawPath + "\n");
    // Just the header is tested at this point. The full check understands the raw layout, so it
    // has to wait for the conversion.
    const platform::HttpResult result = platform::httpDownload(url, nasaPath, httpOptions(request),
                                                               [](const std::string& temp, std::string& why)
                                                               {
                                                                   why = "the answer holds no hourly table";
                                                                   return fileHasLine(temp, isNasaHeader);
                                                               });
    if (!result.stored)
    {
        logText(request.log, "NASA POWER download failed: " + result.error + "\n");
        // A 4xx answer is not singled out as it is for PVGIS, since there is no further service to
        // spare.
        return {result.cancelled ? Fetch::Cancelled : Fetch::Failed, transferError(result)};
    }
    if (!convertNasaToRaw(nasaPath, rawPath, request.log))
    {
        logText(request.log, "NASA ? PVGIS-RAW conversion failed.\n");
        return {Fetch::Failed, "the answer holds no usable hourly row"};
    }
    std::string why;
    // The conversion writes rawPath directly, without a downloader's test in between, so the same
    // whole-year check is made afterwards.
    if (!checkRawClimateSeries(rawPath, why))
    {
        std::remove(rawPath.c_str()); // never left for a later run to take
        logText(request.log, "NASA POWER answer refused: " + why + "\n");
        return {Fetch::Failed, "the answer " + why};
    }
    return {Fetch::Stored, {}};
}

// What to do without the services: the cache file beside the model.
std::string wayOut(const std::string& hourlyPath)
{
    return "To work without the services, put the site's hourly climate file " +
           std::string(kHourlyClimateFile) +
           " (from an earlier download for this site) into the model's folder " +
           platform::folderOf(hourlyPath) + " and run again.";
}

} // namespace

ClimateServices climateServicesFromSettings(const platform::IniFile* ini)
{
    // Without settings the defaults of ClimateServices stay. The settings cover the two addresses
    // and the CA file; timeouts and the size limit keep their defaults.
    ClimateServices s;
    if (!ini)
        return s;
    // The final slash goes because the request paths begin with one.
    s.pvgisBase =
        platform::withoutFinalSlash(platform::trim(ini->ReadString("Services", "PVGIS", kPvgisDefaultBase)));
    s.nasaBase = platform::withoutFinalSlash(
        platform::trim(ini->ReadString("Services", "NASA POWER", kNasaDefaultBase)));
    s.caFile = platform::trim(ini->ReadString("Services", "CA file", ""));
    return s;
}

std::string pvgisRequestUrl(const std::string& base, double latitude, double longitude)
{
    // Both years are included, which makes six. components=1 asks for beam, diffuse and reflected
    // irradiance in separate columns, and angle=0 for a horizontal plane. Six decimals of a degree
    // are about 0.1 m.
    return platform::withoutFinalSlash(base) + "/api/v5_3/seriescalc?" +
           platform::format("lat=%.6f&lon=%.6f", latitude, longitude) +
           "&outputformat=csv&browser=0&startyear=2018&endyear=2023&components=1&angle=0&aspect=0";
}

std::string nasaRequestUrl(const std::string& base, double latitude, double longitude)
{
    // Covers the same six years as the PVGIS request, and in UTC, so that hours from either
    // service mean the same. The two literals join in the middle of a "%.6f". The base goes in as
    // an argument, so a percent sign in it is not taken for a format.
    return platform::format(
        "%s?parameters=ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF,ALLSKY_SFC_SW_DNI,T2M,WS2M&latitude=%."
        "6f&longitude=%.6f&start=20180101&end=20231231&community=RE&format=CSV&time-standard=UTC",
        (platform::withoutFinalSlash(base) + "/api/temporal/hourly/point").c_str(), latitude, longitude);
}

std::string serviceErrorMessage(const std::string& answer)
{
    if (const std::optional<std::string> message = platform::jsonStringMember(answer, "message"))
        return *message;
    // Without a line break end is npos and the whole answer is used. An empty answer gives an
    // empty message, which callers must expect.
    const size_t end = answer.find_first_of("\r\n");
    return platform::trim(answer.substr(0, end));
}

ClimateOutcome obtainClimateFile(const ClimateRequest& request)
{
    ClimateOutcome outcome;
    const std::string hourlyPath = platform::folderOf(request.modelFile) + kHourlyClimateFile;
    // A copy made on Windows may spell the name in another case.
    if (const std::string existing = platform::resolvePathNoCase(hourlyPath);
        platform::isExistingFile(existing))
    {
        // An existing file decides the matter: if it fails the check, the user gets the error and
        // no download starts, so a file placed by hand is not overwritten.
        std::string error;
        if (!loadHourlyClimateFile(existing, SiteSunTable(request.latitude, request.longitude, kClimateYear),
                                   error))
            outcome.message = error;
        else
            outcome.path = existing;
        return outcome;
    }
    const auto status = [&](const std::string& text)
    {
        if (request.status)
            request.status(text);
    };
    const std::string rawPath = platform::withTrailingSlash(request.workFolder) + kRawClimateFile;
    status("Start downloading pvgist data");
    const Fetched pvgis = fetchPvgis(request, rawPath);
    // Starts as Failed with no error, so the tests below also hold when NASA POWER was not asked.
    Fetched nasa{Fetch::Failed, {}};
    if (pvgis.kind == Fetch::Failed)
        nasa = fetchNasa(request, rawPath);
    if (pvgis.kind == Fetch::Cancelled || nasa.kind == Fetch::Cancelled)
    {
        outcome.cancelled = true;
        return outcome;
    }
    const std::string pvgisName = "PVGIS (" + request.services.pvgisBase + ")";
    const std::string nasaName = "NASA POWER (" + request.services.nasaBase + ")";
    // Must come before the joint failure test, which a refusal would pass too, and which would
    // then show an empty NASA POWER error.
    if (pvgis.kind == Fetch::Refused)
    {
        outcome.message = "Could not download PVGIST data.\n" + pvgisName +
                          " refused the site: " + pvgis.error + "\n" + wayOut(hourlyPath);
        return outcome;
    }
    if (pvgis.kind != Fetch::Stored && nasa.kind != Fetch::Stored)
    {
        outcome.message = "Could not download PVGIST data.\n" + pvgisName + ": " + pvgis.error + "\n" +
                          nasaName + ": " + nasa.error + "\n" + wayOut(hourlyPath);
        return outcome;
    }
    // Set as soon as a raw series is there, and it stays set if a later step fails. A filled path
    // is the sign of success.
    outcome.downloaded = true;
    outcome.source = pvgis.kind == Fetch::Stored ? "PVGIS" : "NASA POWER";
    const std::string sourceName = pvgis.kind == Fetch::Stored ? pvgisName : nasaName;
    status("Start create hourly list");
    std::string text, error;
    // From here on the source no longer matters, as both services left the same layout at rawPath.
    if (!averageHourlyClimateText(rawPath, request.altitude_m, request.log, text, error))
    {
        outcome.message = "Could not download PVGIST data.\n" + error + "\n" + wayOut(hourlyPath);
        return outcome;
    }
    // The text is checked in memory, before it is written: later runs take a file at hourlyPath
    // instead of downloading.
    if (!checkHourlyClimateText(text, SiteSunTable(request.latitude, request.longitude, kClimateYear), error))
    {
        outcome.message = "Could not download PVGIST data.\n" + sourceName + ": the averaged year " + error +
                          ".\n" + wayOut(hourlyPath);
        return outcome;
    }
    if (!platform::writeAtomically(hourlyPath, text, error))
    {
        outcome.message = "Could not download PVGIST data.\n" + error;
        return outcome;
    }
    logText(request.log, "[PVGIS] Output written to: " + hourlyPath + "\n");
    status("Done");
    outcome.path = hourlyPath;
    return outcome;
}

ClimateRequest currentClimateRequest()
{
    // Gathers the program's global state in one place, so that obtainClimateFile works from its
    // request alone. The log stays owned by others and may be null.
    ClimateRequest request;
    request.modelFile = GlobalModelFileName;
    request.workFolder = KORVEL_T;
    request.latitude = OCENTERLat;
    request.longitude = OCENTERLon;
    request.altitude_m = OCENTER[2];
    request.services = climateServicesFromSettings(KORVELINI);
    request.log = SunGlobalLogfile;
    return request;
}

ClimateOutcome obtainClimateFileAsJob(ClimateRequest request)
{
    ClimateOutcome outcome;
    std::string error;
    const shell::JobEnd end = shell::runLongJob(
        {.title = "Climate data"},
        [&](shell::JobControl& job)
        {
            // The callbacks refer to job, which belongs to the running job; they live in this
            // function's own copy of the request and go no further.
            request.status = [&job](const std::string& text) { job.status(text); };
            request.progress = [&job](int percent) { return job.progress(percent); };
            outcome = obtainClimateFile(request);
            // The job counts as completed even when no file was obtained; that failure is already
            // described in outcome.
            return true;
        },
        error);
    if (end == shell::JobEnd::Cancelled)
    {
        // The work may have filled part of the outcome before the job ended, so it is cleared
        // before the flag is set.
        outcome = {};
        outcome.cancelled = true;
    }
    else if (end == shell::JobEnd::Failed)
    {
        outcome = {};
        outcome.message = "The climate data could not be obtained:\n" + error;
    }
    return outcome;
}

} // namespace mx::solar

std::string DownloadPVGISTdata()
{
    const mx::solar::ClimateOutcome outcome =
        mx::solar::obtainClimateFileAsJob(mx::solar::currentClimateRequest());
    // After a cancel both path and message are empty: nothing is shown and the caller gets an
    // empty path.
    if (outcome.path.empty() && !outcome.message.empty())
        ShowMessage(outcome.message);
    return outcome.path;
}

void BuildNASAUrl_UTC(double lat, double lon, char* out, std::size_t outsz)
{
    if (!out || outsz == 0)
        return;
    const std::string url =
        mx::solar::nasaRequestUrl(mx::solar::climateServicesFromSettings(KORVELINI).nasaBase, lat, lon);
    // A URL that does not fit is cut, with one byte kept for the terminator: a buffer of 100 takes
    // 99 characters. A null or zero-sized buffer was turned away above.
    const std::size_t n = std::min(url.size(), outsz - 1);
    std::memcpy(out, url.data(), n);
    out[n] = '\0';
}
