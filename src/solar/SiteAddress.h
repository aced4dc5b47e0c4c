#pragma once
// The postal address of the site from a keyless reverse-geocoding web service: one line of
// city, region and country, and the country on its own (which picks the language of the
// report's executive summary). The request goes over HTTPS with the certificate checked; the
// service's base address is a setting ([Services] "Address lookup" in Korvel.ini, with
// "CA file" for extra certificate authorities), so tests point it at a local server.

#include <functional>
#include <string>
#include <string_view>

namespace mx::platform
{
class IniFile;
}

// The address of the point (WGS84 degrees) through the service of the settings, or "Unknown
// location" when nothing usable came back. Country receives the answer's country name
// (possibly empty); it is left as it was when the request failed before an answer arrived.
// The request runs as a long job (progress box with Cancel after a moment); a cancelled one
// gives "Unknown location", and so does a failed one after a message saying why.
std::string GetLocationAddress(double lat, double lon, std::string& Country);

// The string value of the first "key" member anywhere in the JSON text, escapes decoded; ""
// when the text is not JSON or no such member holds a string.
std::string ExtractJsonField(const std::string& json, const std::string& key);

namespace mx::solar
{

constexpr const char* kAddressDefaultBase = "https://api.bigdatacloud.net";

struct AddressService
{
    std::string base = kAddressDefaultBase; // scheme and host, no final "/"
    std::string caFile;                     // extra certificate authorities; empty: the system's
    int connectTimeout_ms = 5000;
    int readTimeout_ms = 10000;    // also the limit of the whole request beyond the connection
    long long maxBytes = 64 << 10; // an address answer is a few KB
};

// The service as Korvel.ini names it; defaults for missing values (or a null settings file).
AddressService addressServiceFromSettings(const platform::IniFile* ini);

// The request: base + "/data/reverse-geocode-client?latitude=..&longitude=..", six decimals
// with "." whatever the locale.
std::string addressRequestUrl(std::string_view base, double latitude, double longitude);

struct SiteAddress
{
    bool answered = false; // the service gave an answer with status 200
    std::string address;   // "city, region, country" of the non-empty parts; "" when none
    std::string country;
    std::string error; // why there is no answer, for the log
};

// Asks the service; never shows anything. progress (may be empty) is asked now and then while
// the request runs; false cancels it.
SiteAddress lookupSiteAddress(const AddressService& service, double latitude, double longitude,
                              const std::function<bool(int percent)>& progress = {});

} // namespace mx::solar
