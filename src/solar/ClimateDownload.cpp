#include "solar/ClimateDownload.h"

#include "platform/FileLookup.h"
#include "platform/Http.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "solar/ClimateAveraging.h"
#include "solar/NasaPower.h"

#include <charconv>
#include <cstring>
#include <fstream>

namespace mx::solar
{
namespace
{

constexpr const char* kUserAgent = "ZIDIVOdiruvazur";

// True when one of the file's first lines satisfies test (the table header of a service).
bool fileHasLine(const std::string& path, const std::function<bool(const std::string&)>& test)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (int n = 0; n < 200 && std::getline(in, line); ++n)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (test(line))
            return true;
    }
    return false;
}

platform::HttpOptions httpOptions(const ClimateRequest& request)
{
    platform::HttpOptions options;
    options.userAgent = kUserAgent;
    options.caFile = request.services.caFile;
    options.connectTimeout_ms = request.services.connectTimeout_ms;
    options.stallTimeout_ms = request.services.stallTimeout_ms;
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

enum class Fetch
{
    Stored,   // the checked answer is in place
    Refused,  // the service answered with an error about the request
    Failed,   // no usable answer (unreachable, broken off, server error, not a table)
    Cancelled // the user stopped it
};

Fetch fetchPvgis(const ClimateRequest& request, const std::string& rawPath, std::string& message)
{
    const std::string url = pvgisRequestUrl(request.services.pvgisBase, request.latitude, request.longitude);
    logText(request.log, "=== PVGIS Download Request ===\nURL: " + url + "\nTarget CSV: " + rawPath + "\n");
    std::string errorBody;
    const platform::HttpResult result = platform::httpDownload(
        url, rawPath, httpOptions(request),
        [](const std::string& temp, std::string& why)
        {
            why = "The PVGIS answer holds no hourly table";
            return fileHasLine(temp, isRawClimateHeader);
        },
        &errorBody);
    if (result.stored)
        return Fetch::Stored;
    logText(request.log, "PVGIS download failed: " + result.error + "\n");
    if (result.cancelled)
        return Fetch::Cancelled;
    // A 4xx answer is the service's word on this request (a point at sea, for instance): asking
    // another service would not change it.
    if (result.connected && result.status >= 400 && result.status < 500)
    {
        message = serviceErrorMessage(errorBody);
        if (message.empty())
            message = result.error;
        return Fetch::Refused;
    }
    return Fetch::Failed;
}

Fetch fetchNasa(const ClimateRequest& request, const std::string& rawPath)
{
    std::string folder = platform::folderOf(rawPath);
    if (folder.empty())
        folder = platform::executableFolder();
    const std::string nasaPath = folder + kNasaRawFile;
    const std::string url = nasaRequestUrl(request.services.nasaBase, request.latitude, request.longitude);
    logText(request.log, "*** NASA POWER Download Request ***\nURL: " + url + "\nTemp CSV: " + nasaPath +
                             "\nTarget CSV: " + rawPath + "\n");
    const platform::HttpResult result =
        platform::httpDownload(url, nasaPath, httpOptions(request),
                               [](const std::string& temp, std::string& why)
                               {
                                   why = "The NASA POWER answer holds no hourly table";
                                   return fileHasLine(temp, isNasaHeader);
                               });
    if (!result.stored)
    {
        logText(request.log, "NASA POWER download failed: " + result.error + "\n");
        return result.cancelled ? Fetch::Cancelled : Fetch::Failed;
    }
    if (!convertNasaToRaw(nasaPath, rawPath, request.log))
    {
        logText(request.log, "NASA ? PVGIS-RAW conversion failed.\n");
        return Fetch::Failed;
    }
    return Fetch::Stored;
}

// Reads a JSON string starting at the quote at pos.
std::string jsonString(const std::string& text, size_t pos)
{
    std::string out;
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos)
    {
        if (text[pos] != '\\' || pos + 1 >= text.size())
        {
            out.push_back(text[pos]);
            continue;
        }
        const char c = text[++pos];
        switch (c)
        {
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            break;
        case 'u':
            if (pos + 4 < text.size())
            {
                unsigned code = '?';
                std::from_chars(text.data() + pos + 1, text.data() + pos + 5, code, 16);
                pos += 4;
                if (code < 0x80)
                    out.push_back(static_cast<char>(code));
                else if (code < 0x800)
                {
                    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                else
                {
                    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
            }
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

ClimateServices climateServicesFromSettings(const platform::IniFile* ini)
{
    ClimateServices s;
    if (!ini)
        return s;
    s.pvgisBase =
        platform::withoutFinalSlash(platform::trim(ini->ReadString("Services", "PVGIS", kPvgisDefaultBase)));
    s.nasaBase = platform::withoutFinalSlash(
        platform::trim(ini->ReadString("Services", "NASA POWER", kNasaDefaultBase)));
    s.caFile = platform::trim(ini->ReadString("Services", "CA file", ""));
    return s;
}

std::string pvgisRequestUrl(const std::string& base, double latitude, double longitude)
{
    return platform::withoutFinalSlash(base) + "/api/v5_3/seriescalc?" +
           platform::format("lat=%.6f&lon=%.6f", latitude, longitude) +
           "&outputformat=csv&browser=0&startyear=2018&endyear=2023&components=1&angle=0&aspect=0";
}

std::string nasaRequestUrl(const std::string& base, double latitude, double longitude)
{
    return platform::format(
        "%s?parameters=ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF,ALLSKY_SFC_SW_DNI,T2M,WS2M&latitude=%."
        "6f&longitude=%.6f&start=20180101&end=20231231&community=RE&format=CSV&time-standard=UTC",
        (platform::withoutFinalSlash(base) + "/api/temporal/hourly/point").c_str(), latitude, longitude);
}

std::string serviceErrorMessage(const std::string& answer)
{
    const size_t key = answer.find("\"message\"");
    if (key != std::string::npos)
    {
        size_t pos = answer.find(':', key + 9);
        if (pos != std::string::npos)
        {
            pos = answer.find_first_not_of(" \t\r\n", pos + 1);
            if (pos != std::string::npos && answer[pos] == '"')
                return jsonString(answer, pos);
        }
    }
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
    Fetch fetched = fetchPvgis(request, rawPath, outcome.message);
    outcome.source = "PVGIS";
    if (fetched == Fetch::Failed)
    {
        fetched = fetchNasa(request, rawPath);
        outcome.source = "NASA POWER";
    }
    if (fetched != Fetch::Stored)
    {
        if (fetched == Fetch::Failed)
            outcome.message = "Failed";
        else if (fetched == Fetch::Cancelled)
            outcome.message.clear();
        outcome.source.clear();
        return outcome;
    }
    outcome.downloaded = true;
    const std::vector<std::string> lines = platform::readTextLines(rawPath);
    if (lines.size() < 10)
    {
        outcome.message = lines.empty() ? "Failed" : lines[0];
        return outcome;
    }
    status("Start create hourly list");
    std::string error;
    if (!averageHourlyClimate(rawPath, hourlyPath, request.altitude_m, request.log, error))
    {
        outcome.message = error;
        return outcome;
    }
    status("Done");
    outcome.path = hourlyPath;
    return outcome;
}

} // namespace mx::solar

std::string DownloadPVGISTdata(const std::function<bool(int percent)>& progress)
{
    mx::solar::ClimateRequest request;
    request.modelFile = GlobalModelFileName;
    request.workFolder = KORVEL_T;
    request.latitude = OCENTERLat;
    request.longitude = OCENTERLon;
    request.altitude_m = OCENTER[2];
    request.services = mx::solar::climateServicesFromSettings(KORVELINI);
    request.log = SunGlobalLogfile;
    request.status = [](const std::string& text) { SSetTextOv3W(text); };
    request.progress = progress;
    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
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
    const std::size_t n = std::min(url.size(), outsz - 1);
    std::memcpy(out, url.data(), n);
    out[n] = '\0';
}
