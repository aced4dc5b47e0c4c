#pragma once
// Coordinate systems of models and layers: built from WKT (a ".prj" file, OGC or ESRI dialect)
// or from an EPSG code, always in the traditional GIS axis order (x = easting or longitude,
// y = northing or latitude). Geographic coordinates are in degrees.
//
// A CoordinateSystem is a small value: copies share one immutable definition, and a
// default-constructed one is empty ("no coordinate system"). Conversions of an empty system,
// or conversions that fail, give std::nullopt.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class OGRSpatialReference;

namespace mx::gis
{
class CoordinateSystem;
namespace detail
{
const OGRSpatialReference* spatialReferenceOf(const CoordinateSystem& cs);
}

// A plan position: x east (or longitude [deg]), y north (or latitude [deg]).
struct GisPoint
{
    double x = 0.0;
    double y = 0.0;
};

class CoordinateSystem
{
public:
    CoordinateSystem();
    ~CoordinateSystem();
    CoordinateSystem(const CoordinateSystem&);
    CoordinateSystem& operator=(const CoordinateSystem&);
    CoordinateSystem(CoordinateSystem&&) noexcept;
    CoordinateSystem& operator=(CoordinateSystem&&) noexcept;

    // The system described by WKT text (OGC WKT1/WKT2 or ESRI WKT). Empty, with error set, when
    // the text is no coordinate system.
    static CoordinateSystem fromWkt(std::string_view wkt, std::string& error);
    // The system in the first line of a WKT file such as a ".prj"; further lines count only
    // when the first line alone is no WKT (WKT written over several lines). Empty, with error
    // set, when the file cannot be read or holds no WKT.
    static CoordinateSystem fromWktFile(const std::string& path, std::string& error);
    // The system with this EPSG code. Empty, with error set, for an unknown code.
    static CoordinateSystem fromEpsg(int code, std::string& error);

    bool isEmpty() const { return !m_impl; }
    explicit operator bool() const { return m_impl != nullptr; }

    // The EPSG code of the system, found from its authority or by identifying it against the
    // EPSG database (ESRI WKT carries no code); 0 when unknown or empty.
    int epsg() const;
    // The system's own name ("WGS 84 / UTM zone 36N"); empty when empty.
    std::string name() const;
    // OGC WKT1 text (WKT2 when the system cannot be written as WKT1); empty when empty.
    std::string wkt() const;
    // ESRI WKT as ".prj" files beside shapefiles hold it; empty when empty or not expressible.
    std::string esriWkt() const;
    // True for a projected system (metres or feet on a map plane).
    bool isProjected() const;
    // True for a geographic system (longitude and latitude).
    bool isGeographic() const;
    // True when both describe the same system (both empty counts as the same).
    bool isSame(const CoordinateSystem& other) const;

    // A position of this system in the system's own geographic system (its datum's longitude
    // and latitude [deg]); a geographic system returns the position unchanged.
    std::optional<GisPoint> ToGeocs(GisPoint position) const;
    // The reverse: longitude and latitude [deg] of the own geographic system into this system.
    std::optional<GisPoint> FromGeocs(GisPoint geographic) const;
    // A position of this system as WGS84 longitude and latitude [deg].
    std::optional<GisPoint> toWgs84(GisPoint position) const;
    // The same; on failure error says why (PROJ's reason, such as a grid file that is missing).
    std::optional<GisPoint> toWgs84(GisPoint position, std::string& error) const;
    // WGS84 longitude and latitude [deg] into this system.
    std::optional<GisPoint> fromWgs84(GisPoint wgs84) const;

private:
    struct Impl;
    explicit CoordinateSystem(std::shared_ptr<Impl> impl);
    static CoordinateSystem adopt(std::unique_ptr<OGRSpatialReference> reference);
    std::shared_ptr<Impl> m_impl;

    friend const OGRSpatialReference* detail::spatialReferenceOf(const CoordinateSystem& cs);
};

} // namespace mx::gis
