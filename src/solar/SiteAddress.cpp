/*
 * Turns a latitude and longitude into a one-line address with one HTTP GET and a few string
 * look-ups in the JSON answer. GetLocationAddress reads the service settings first, then runs
 * lookupSiteAddress inside a long job and picks the text to return. lookupSiteAddress works
 * without any user interface and hands back its outcome, errors included, in a SiteAddress. The
 * job's lambda fills a local SiteAddress by reference, which is read only after runLongJob has
 * returned.
 */
#include "solar/SiteAddress.h"

#include "platform/Http.h"
#include "platform/IniFile.h"
#include "platform/Json.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "core/Numbers.h"

namespace mx::solar
{

AddressService addressServiceFromSettings(const platform::IniFile* ini)
{
    AddressService s;
    if (!ini)
        return s;
    // Blanks are trimmed first, because a space after the final slash would hide that slash from
    // withoutFinalSlash.
    s.base = platform::withoutFinalSlash(
        platform::trim(ini->ReadString("Services", "Address lookup", kAddressDefaultBase)));
    s.caFile = platform::trim(ini->ReadString("Services", "CA file", ""));
    return s;
}

std::string addressRequestUrl(std::string_view base, double latitude, double longitude)
{
    std::string url =
        platform::withoutFinalSlash(std::string(base)) + "/data/reverse-geocode-client?latitude=";
    mx::core::appendFixed(url, latitude, 6);
    url += "&longitude=";
    mx::core::appendFixed(url, longitude, 6);
    return url;
}

SiteAddress lookupSiteAddress(const AddressService& service, double latitude, double longitude,
                              const std::function<bool(int percent)>& progress)
{
    SiteAddress site;
    platform::HttpOptions options;
    options.userAgent = "ZavedUzaredar/1.0";
    options.caFile = service.caFile;
    options.connectTimeout_ms = service.connectTimeout_ms;
    options.stallTimeout_ms = service.readTimeout_ms;
    // With the defaults this is 5000 + 10000 = 15000 ms for the whole request.
    options.totalTimeout_ms = service.connectTimeout_ms + service.readTimeout_ms;
    options.maxBytes = service.maxBytes;
    options.bypassCaches = false;
    // The byte counts are ignored and the percentage stays 0; the callback matters for its return
    // value, which carries a cancel back to httpGet.
    if (progress)
        options.progress = [&progress](long long, long long) { return progress(0); };
    std::string json;
    const platform::HttpResult r =
        platform::httpGet(addressRequestUrl(service.base, latitude, longitude), json, options);
    if (!r.ok())
    {
        // An error text from the request itself wins; without one the status is reported, such as
        // "HTTP status 404".
        site.error = !r.error.empty() ? r.error : platform::format("HTTP status %ld", r.status);
        return site;
    }
    site.answered = true;
    std::string city = ExtractJsonField(json, "city");
    const std::string region = ExtractJsonField(json, "principalSubdivision");
    site.country = ExtractJsonField(json, "countryName");
    if (city.empty())
        city = ExtractJsonField(json, "locality");
    // Empty parts are skipped together with their separator: "", "Bavaria", "Germany" gives
    // "Bavaria, Germany".
    for (const std::string* part : std::initializer_list<const std::string*>{&city, &region, &site.country})
    {
        if (part->empty())
            continue;
        if (!site.address.empty())
            site.address += ", ";
        site.address += *part;
    }
    return site;
}

} // namespace mx::solar

std::string ExtractJsonField(const std::string& json, const std::string& key)
{
    return mx::platform::jsonStringMember(json, key).value_or(std::string());
}

std::string GetLocationAddress(double lat, double lon, std::string& Country)
{
    const mx::solar::AddressService service = mx::solar::addressServiceFromSettings(KORVELINI);
    mx::solar::SiteAddress site;
    std::string error;
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Site address"},
        [&](mx::shell::JobControl& job)
        {
            site = mx::solar::lookupSiteAddress(service, lat, lon,
                                                [&job](int percent) { return job.progress(percent); });
            return true;
        },
        error);
    if (end == mx::shell::JobEnd::Failed)
    {
        MyMessageBox("The site's address could not be looked up:\n" + error, "Site address", MB_OK);
        site = {};
    }
    // An answer without a country still overwrites Country, with an empty string.
    if (site.answered)
        Country = site.country;
    return site.address.empty() ? "Unknown location" : site.address;
}
