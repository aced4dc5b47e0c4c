#include "gis/CoordinateSystem.h"
#include "gis/detail/SpatialReference.h"

#include "platform/LineReader.h"
#include "platform/TextUtil.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace mx::gis
{

namespace
{

// Keeps GDAL's error printing off the console while a call runs and collects its messages.
class QuietGdalErrors
{
public:
    QuietGdalErrors()
    {
        CPLPushErrorHandlerEx(&QuietGdalErrors::collect, this);
        CPLErrorReset();
    }
    ~QuietGdalErrors() { CPLPopErrorHandler(); }
    QuietGdalErrors(const QuietGdalErrors&) = delete;
    QuietGdalErrors& operator=(const QuietGdalErrors&) = delete;

    std::string lastMessage() const { return m_messages.empty() ? std::string() : m_messages.back(); }
    // The message that says why a conversion failed: PROJ reports a missing grid first and then
    // only the failures that follow from it, so a message about a grid wins.
    std::string reason() const
    {
        for (const std::string& message : m_messages)
            if (message.find("grid") != std::string::npos)
                return message;
        return lastMessage();
    }

private:
    static void CPL_STDCALL collect(CPLErr, CPLErrorNum, const char* message)
    {
        auto* self = static_cast<QuietGdalErrors*>(CPLGetErrorHandlerUserData());
        if (self && message)
        {
            std::string text = message;
            if (text.rfind("PROJ: ", 0) == 0)
                text.erase(0, 6);
            self->m_messages.push_back(std::move(text));
        }
    }
    std::vector<std::string> m_messages;
};

// Below this identification confidence a match is only similar (PROJ: 90 = same system under
// another name, 100 = same system and name), so no code is claimed for it.
constexpr int kMinimumMatchConfidence = 90;

int codeIfEpsg(const OGRSpatialReference& reference)
{
    const char* authority = reference.GetAuthorityName(nullptr);
    const char* code = reference.GetAuthorityCode(nullptr);
    if (!authority || !code || !mx::platform::equalsNoCase(authority, "EPSG"))
        return 0;
    return std::atoi(code);
}

int identifyEpsg(const OGRSpatialReference& reference)
{
    if (const int code = codeIfEpsg(reference); code > 0)
        return code;
    int count = 0;
    int* confidence = nullptr;
    OGRSpatialReferenceH* matches = reference.FindMatches(nullptr, &count, &confidence);
    int found = 0;
    // Matches come sorted by falling confidence: only the best one can qualify.
    if (matches && count > 0 && confidence && confidence[0] >= kMinimumMatchConfidence)
        found = codeIfEpsg(*OGRSpatialReference::FromHandle(matches[0]));
    OSRFreeSRSArray(matches);
    CPLFree(confidence);
    return found;
}

std::string exportWkt(const OGRSpatialReference& reference, const char* format)
{
    const char* options[] = {format, nullptr};
    char* text = nullptr;
    std::string result;
    if (reference.exportToWkt(&text, options) == OGRERR_NONE && text)
        result = text;
    CPLFree(text);
    return result;
}

// A conversion made on first use and kept; "tried" stops repeated attempts that fail, and
// "failure" keeps why it could not be made.
struct LazyTransform
{
    bool tried = false;
    std::unique_ptr<OGRCoordinateTransformation> transform;
    std::string failure;
};

std::string withFallback(const std::string& message, const char* fallback)
{
    return message.empty() ? std::string(fallback) : message;
}

} // namespace

struct CoordinateSystem::Impl
{
    std::unique_ptr<OGRSpatialReference> reference;
    std::unique_ptr<OGRSpatialReference> geographic; // the system's own geographic system
    int epsg = 0;

    // Conversions are built lazily; the mutex lets copies in several threads share them.
    mutable std::mutex mutex;
    mutable LazyTransform toGeographic, fromGeographic, toWgs84, fromWgs84;
    mutable std::unique_ptr<OGRSpatialReference> wgs84;

    std::optional<GisPoint> convert(LazyTransform& lazy, bool towardsTarget, bool useWgs84, GisPoint p,
                                    std::string* why = nullptr) const
    {
        std::lock_guard lock(mutex);
        if (!lazy.tried)
            makeTransform(lazy, towardsTarget, useWgs84);
        if (!lazy.transform)
        {
            if (why)
                *why = lazy.failure;
            return std::nullopt;
        }
        double x = p.x, y = p.y;
        QuietGdalErrors quiet;
        if (!lazy.transform->Transform(1, &x, &y) || !std::isfinite(x) || !std::isfinite(y))
        {
            if (why)
                *why = withFallback(quiet.reason(), "the position cannot be converted");
            return std::nullopt;
        }
        return GisPoint{x, y};
    }

    void makeTransform(LazyTransform& lazy, bool towardsTarget, bool useWgs84) const
    {
        lazy.tried = true;
        QuietGdalErrors quiet;
        const OGRSpatialReference* other = geographic.get();
        if (useWgs84)
        {
            if (!wgs84)
            {
                wgs84 = std::make_unique<OGRSpatialReference>();
                wgs84->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
                if (wgs84->SetWellKnownGeogCS("WGS84") != OGRERR_NONE)
                {
                    wgs84.reset();
                    lazy.failure = "WGS 84 is not known";
                    return;
                }
            }
            other = wgs84.get();
        }
        if (!other)
        {
            lazy.failure = "the system has no geographic system of its own";
            return;
        }
        lazy.transform.reset(towardsTarget ? OGRCreateCoordinateTransformation(reference.get(), other)
                                           : OGRCreateCoordinateTransformation(other, reference.get()));
        if (!lazy.transform)
            lazy.failure = withFallback(quiet.reason(), "no conversion can be made");
    }
};

CoordinateSystem::CoordinateSystem() = default;
CoordinateSystem::~CoordinateSystem() = default;
CoordinateSystem::CoordinateSystem(const CoordinateSystem&) = default;
CoordinateSystem& CoordinateSystem::operator=(const CoordinateSystem&) = default;
CoordinateSystem::CoordinateSystem(CoordinateSystem&&) noexcept = default;
CoordinateSystem& CoordinateSystem::operator=(CoordinateSystem&&) noexcept = default;
CoordinateSystem::CoordinateSystem(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CoordinateSystem CoordinateSystem::adopt(std::unique_ptr<OGRSpatialReference> reference)
{
    detail::keepProjOffline();
    auto impl = std::make_shared<Impl>();
    reference->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    impl->epsg = identifyEpsg(*reference);
    impl->geographic.reset(reference->CloneGeogCS());
    if (impl->geographic)
        impl->geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    impl->reference = std::move(reference);
    return CoordinateSystem(std::move(impl));
}

CoordinateSystem CoordinateSystem::fromWkt(std::string_view wkt, std::string& error)
{
    if (wkt.substr(0, 3) == "\xEF\xBB\xBF")
        wkt.remove_prefix(3);
    const std::string text = mx::platform::trim(wkt);
    if (text.empty())
    {
        error = "The coordinate system text is empty";
        return {};
    }
    try
    {
        QuietGdalErrors quiet;
        auto reference = std::make_unique<OGRSpatialReference>();
        if (reference->importFromWkt(text.c_str()) != OGRERR_NONE || reference->IsEmpty())
        {
            const std::string why = quiet.lastMessage();
            error = "Not a coordinate system (WKT)" + (why.empty() ? std::string() : ": " + why);
            return {};
        }
        return adopt(std::move(reference));
    }
    catch (const std::exception& e)
    {
        error = std::string("Not a coordinate system (WKT): ") + e.what();
        return {};
    }
}

CoordinateSystem CoordinateSystem::fromWktFile(const std::string& path, std::string& error)
{
    // A coordinate system takes a few kilobytes of WKT. The file is read through the bounded
    // reader: a pipe, a device or a file that reads on without end (a link into /proc) is refused
    // with its reason instead of being waited on, read without end or ending the program.
    constexpr std::size_t kMaxWktBytes = 256 * 1024;
    std::string text, why;
    if (!mx::platform::readRegularFile(path, kMaxWktBytes, text, why))
    {
        error = path + ": " + why;
        return {};
    }
    const std::size_t lineEnd = text.find('\n');
    const std::string firstLine = text.substr(0, lineEnd);
    CoordinateSystem cs = fromWkt(firstLine, why);
    if (!cs && lineEnd != std::string::npos)
    {
        // WKT written over several lines (pretty-printed) is read whole.
        std::string ignored;
        cs = fromWkt(text, ignored);
    }
    if (!cs)
        error = path + ": " + why;
    return cs;
}

CoordinateSystem CoordinateSystem::fromEpsg(int code, std::string& error)
{
    if (code <= 0)
    {
        error = "No EPSG code " + std::to_string(code);
        return {};
    }
    try
    {
        QuietGdalErrors quiet;
        auto reference = std::make_unique<OGRSpatialReference>();
        if (reference->importFromEPSG(code) != OGRERR_NONE)
        {
            error = "Unknown EPSG code " + std::to_string(code);
            return {};
        }
        return adopt(std::move(reference));
    }
    catch (const std::exception& e)
    {
        error = "EPSG code " + std::to_string(code) + ": " + e.what();
        return {};
    }
}

int CoordinateSystem::epsg() const
{
    return m_impl ? m_impl->epsg : 0;
}

std::string CoordinateSystem::name() const
{
    if (!m_impl)
        return {};
    const char* name = m_impl->reference->GetName();
    return name ? std::string(name) : std::string();
}

std::string CoordinateSystem::wkt() const
{
    if (!m_impl)
        return {};
    QuietGdalErrors quiet;
    std::string text = exportWkt(*m_impl->reference, "FORMAT=WKT1");
    return text.empty() ? exportWkt(*m_impl->reference, "FORMAT=WKT2") : text;
}

std::string CoordinateSystem::esriWkt() const
{
    if (!m_impl)
        return {};
    QuietGdalErrors quiet;
    return exportWkt(*m_impl->reference, "FORMAT=WKT1_ESRI");
}

bool CoordinateSystem::isProjected() const
{
    return m_impl && m_impl->reference->IsProjected();
}

bool CoordinateSystem::isGeographic() const
{
    return m_impl && m_impl->reference->IsGeographic();
}

bool CoordinateSystem::isSame(const CoordinateSystem& other) const
{
    if (!m_impl || !other.m_impl)
        return !m_impl && !other.m_impl;
    return m_impl->reference->IsSame(other.m_impl->reference.get());
}

std::optional<GisPoint> CoordinateSystem::ToGeocs(GisPoint position) const
{
    if (!m_impl)
        return std::nullopt;
    if (isGeographic())
        return position;
    return m_impl->convert(m_impl->toGeographic, true, false, position);
}

std::optional<GisPoint> CoordinateSystem::FromGeocs(GisPoint geographic) const
{
    if (!m_impl)
        return std::nullopt;
    if (isGeographic())
        return geographic;
    return m_impl->convert(m_impl->fromGeographic, false, false, geographic);
}

std::optional<GisPoint> CoordinateSystem::toWgs84(GisPoint position) const
{
    if (!m_impl)
        return std::nullopt;
    return m_impl->convert(m_impl->toWgs84, true, true, position);
}

std::optional<GisPoint> CoordinateSystem::toWgs84(GisPoint position, std::string& error) const
{
    if (!m_impl)
    {
        error = "there is no coordinate system";
        return std::nullopt;
    }
    return m_impl->convert(m_impl->toWgs84, true, true, position, &error);
}

std::optional<GisPoint> CoordinateSystem::fromWgs84(GisPoint wgs84) const
{
    if (!m_impl)
        return std::nullopt;
    return m_impl->convert(m_impl->fromWgs84, false, true, wgs84);
}

namespace detail
{
void keepProjOffline()
{
    // A ".prj" may name a grid file by a web address, and PROJ fetches such grids (and those it
    // lacks) from the network when PROJ_NETWORK is set in the user's environment or its settings.
    // A received file must never make the program reach the network: a grid that is not on
    // this machine makes the conversion fail instead, with PROJ's reason.
    static std::once_flag done;
    std::call_once(done, [] { OSRSetPROJEnableNetwork(FALSE); });
}

const OGRSpatialReference* spatialReferenceOf(const CoordinateSystem& cs)
{
    return cs.m_impl ? cs.m_impl->reference.get() : nullptr;
}
} // namespace detail

} // namespace mx::gis
