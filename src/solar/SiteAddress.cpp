#include "solar/SiteAddress.h"

#include "platform/Http.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "core/Numbers.h"

#include <cstdint>

namespace mx::solar
{

namespace
{

void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80)
        out.push_back(static_cast<char>(code));
    else if (code < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Four hex digits at text[p]; -1 when they are not.
long hex4(std::string_view text, size_t p)
{
    if (p + 4 > text.size())
        return -1;
    long v = 0;
    for (size_t i = p; i < p + 4; ++i)
    {
        const char c = text[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// The JSON string starting after its opening quote at p; "" when it is not closed.
std::string jsonString(std::string_view text, size_t p)
{
    std::string out;
    while (p < text.size())
    {
        const char c = text[p++];
        if (c == '"')
            return out;
        if (c != '\\')
        {
            out.push_back(c);
            continue;
        }
        if (p >= text.size())
            break;
        const char e = text[p++];
        switch (e)
        {
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'u':
        {
            long code = hex4(text, p);
            if (code < 0)
                return {};
            p += 4;
            // A surrogate pair stands for one character beyond the basic plane.
            if (code >= 0xD800 && code < 0xDC00 && p + 6 <= text.size() && text[p] == '\\' &&
                text[p + 1] == 'u')
            {
                const long low = hex4(text, p + 2);
                if (low >= 0xDC00 && low < 0xE000)
                {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                }
            }
            appendUtf8(out, static_cast<std::uint32_t>(code));
            break;
        }
        default:
            out.push_back(e); // \" \\ \/
        }
    }
    return {};
}

} // namespace

AddressService addressServiceFromSettings(const platform::IniFile* ini)
{
    AddressService s;
    if (!ini)
        return s;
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

SiteAddress lookupSiteAddress(const AddressService& service, double latitude, double longitude)
{
    SiteAddress site;
    platform::HttpOptions options;
    options.userAgent = "ZavedUzaredar/1.0";
    options.caFile = service.caFile;
    options.connectTimeout_ms = service.connectTimeout_ms;
    options.stallTimeout_ms = service.readTimeout_ms;
    options.totalTimeout_ms = service.connectTimeout_ms + service.readTimeout_ms;
    options.bypassCaches = false;
    std::string json;
    const platform::HttpResult r =
        platform::httpGet(addressRequestUrl(service.base, latitude, longitude), json, options);
    if (!r.ok())
    {
        site.error = !r.error.empty() ? r.error : platform::format("HTTP status %ld", r.status);
        return site;
    }
    site.answered = true;
    std::string city = ExtractJsonField(json, "city");
    const std::string region = ExtractJsonField(json, "principalSubdivision");
    site.country = ExtractJsonField(json, "countryName");
    if (city.empty())
        city = ExtractJsonField(json, "locality");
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
    const std::string quoted = "\"" + key + "\"";
    for (size_t p = json.find(quoted); p != std::string::npos; p = json.find(quoted, p + 1))
    {
        size_t q = p + quoted.size();
        while (q < json.size() && (json[q] == ' ' || json[q] == '\t' || json[q] == '\r' || json[q] == '\n'))
            ++q;
        if (q >= json.size() || json[q] != ':')
            continue; // the key's text as a value, not as a member name
        ++q;
        while (q < json.size() && (json[q] == ' ' || json[q] == '\t' || json[q] == '\r' || json[q] == '\n'))
            ++q;
        if (q < json.size() && json[q] == '"')
            return mx::solar::jsonString(json, q + 1);
        return {};
    }
    return {};
}

std::string GetLocationAddress(double lat, double lon, std::string& Country)
{
    const mx::solar::SiteAddress site =
        mx::solar::lookupSiteAddress(mx::solar::addressServiceFromSettings(KORVELINI), lat, lon);
    if (site.answered)
        Country = site.country;
    return site.address.empty() ? "Unknown location" : site.address;
}
