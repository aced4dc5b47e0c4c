/*
 * Reads a camera path from a point layer, interpolates the camera along it and writes the
 * waypoints back as a layer or a listing. Reading fills the settings from the fields and then
 * derives the headings, which pointOnFlyThrough() needs together with the stations. The functions
 * keep no state: the caller owns the waypoint vector, and stepping or completing changes it in
 * place. Waypoints and layer shapes are matched by order alone, so the vector must not be
 * reordered or thinned before withWaypointSettings() is called.
 */
#include "view/FlyThrough.h"

#include "gis/VectorLayer.h"
#include "platform/TextUtil.h"
#include "core/Geometry.h"

#include <charconv>
#include <cmath>

namespace mx::view
{

namespace
{

float fieldOf(const mx::gis::VectorLayer& layer, const mx::gis::VectorShape& shape, const char* name)
{
    // A field the layer lacks, or a shape with fewer values than the layer has fields, reads as 0,
    // so a path without any settings still loads.
    const int i = layer.fieldIndex(name);
    if (i < 0 || static_cast<size_t>(i) >= shape.values.size())
        return 0.0f;
    return static_cast<float>(shape.values[static_cast<size_t>(i)].number);
}

} // namespace

bool readFlyThroughPath(const std::string& path, std::vector<FLYTROUGHWAYPOINT>& waypoints,
                        std::string& error, mx::gis::VectorLayer* opened)
{
    // Everything is read into locals and handed over only at the end, which leaves the caller's
    // path and layer untouched on failure.
    mx::gis::VectorLayer layer;
    if (!mx::gis::readVectorLayer(path, layer, nullptr, error))
        return false;
    if (layer.type != mx::gis::ShapeType::Point || layer.shapes.empty())
    {
        error = "The file has to be points";
        return false;
    }
    std::vector<FLYTROUGHWAYPOINT> read;
    read.reserve(layer.shapes.size());
    for (const auto& shape : layer.shapes)
    {
        if (shape.parts.empty() || shape.parts[0].empty())
            continue;
        const auto& p = shape.parts[0][0];
        FLYTROUGHWAYPOINT w;
        w.P = {p.x, p.y, p.z, p.m};
        // The index counts the waypoints kept, so it equals the position in the vector even when
        // shapes without a point were passed over.
        w.Index = static_cast<int>(read.size());
        w.Sta = fieldOf(layer, shape, "Sta");
        w.Pitch = fieldOf(layer, shape, "Pitch");
        w.SKEW = fieldOf(layer, shape, "SKEW");
        w.FOV = fieldOf(layer, shape, "FOV");
        w.DeltaH = fieldOf(layer, shape, "DeltaH");
        w.Traversed = static_cast<int>(fieldOf(layer, shape, "Traversed"));
        read.push_back(w);
    }
    // Headings need the following waypoint, so they are set once all points are in.
    assignHeadings(read);
    waypoints = std::move(read);
    if (opened)
        *opened = std::move(layer);
    return true;
}

void assignHeadings(std::vector<FLYTROUGHWAYPOINT>& w)
{
    for (size_t i = 0; i + 1 < w.size(); ++i)
    {
        w[i].Azim = static_cast<float>(azimD(w[i].P.X, w[i].P.Y, w[i + 1].P.X, w[i + 1].P.Y));
        // The next round overwrites this value, so it lasts only for the final waypoint, which
        // starts no segment. A path of one waypoint keeps its heading of 0.
        w[i + 1].Azim = w[i].Azim;
    }
}

float flyThroughLength(const std::vector<FLYTROUGHWAYPOINT>& w)
{
    double length = 0;
    // Heights are left out, so a steep path is longer in space than the length returned.
    for (size_t i = 1; i < w.size(); ++i)
        length += distance(w[i - 1].P.X, w[i - 1].P.Y, w[i].P.X, w[i].P.Y);
    return static_cast<float>(length);
}

std::optional<float> stationStep(float length_m, float duration_s)
{
    // Written as a negated comparison so that a NaN duration is refused as well.
    if (!(duration_s > 0.0f))
        return std::nullopt;
    // For 1000 m in 40 s there are 40 * 25 = 1000 frames, so the step is 1 m.
    return length_m / (duration_s * 25.0f);
}

std::optional<float> parseDuration(const std::string& answer)
{
    const std::string text = mx::platform::trim(answer);
    float value = 0;
    // Only the leading number is read: "30 s" gives 30, while "s 30" gives nothing.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf", which is above 0, so finiteness needs its own test.
    if (result.ec != std::errc() || !(value > 0.0f) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<FLYTROUGHWAYPOINT> pointOnFlyThrough(const std::vector<FLYTROUGHWAYPOINT>& w, float length_m,
                                                   float staIn)
{
    // The station is moved 0.05 m ahead, and one that passes the end is set back to 0.1 m before
    // it. With a length of 100, 99.98 becomes 100.03 and then 99.9.
    float sta = staIn + 0.05f;
    if (sta > length_m)
        sta = length_m - 0.1f;
    // The first segment that encloses the station wins, which matters where stations run back and
    // ranges overlap.
    for (size_t i = 0; i + 1 < w.size(); ++i)
    {
        const float st1 = w[i].Sta, st2 = w[i + 1].Sta;
        if (!((sta >= st1 && sta <= st2) || (sta >= st2 && sta <= st1)))
            continue;
        FLYTROUGHWAYPOINT r = w[i];
        r.Sta = sta;
        const float az1 = w[i].Azim + w[i].SKEW, az2 = w[i + 1].Azim + w[i + 1].SKEW;
        // Headings of 355 and 10 differ by -345, which becomes +15, so the camera turns through
        // north. Halfway the sum is 362.5: the result is not brought back into 0..360.
        float delta = az2 - az1;
        if (delta > 180.0f)
            delta -= 360.0f;
        if (delta < -180.0f)
            delta += 360.0f;
        // Two waypoints at one station: the record is the first one's.
        const float t = st2 != st1 ? (sta - st1) / (st2 - st1) : 0.0f;
        // The placement adds the record's SKEW, so the heading here leaves it out once.
        r.Azim = az1 + delta * t - r.SKEW;
        const double dx = w[i + 1].P.X - w[i].P.X, dy = w[i + 1].P.Y - w[i].P.Y, dz = w[i + 1].P.Z - w[i].P.Z;
        const double segment = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The distance is taken from the stations but laid off along the segment in space. When it
        // exceeds the segment's length, the point stays at the first waypoint while the other
        // settings are still interpolated.
        const double along = std::fabs(static_cast<double>(sta - st1));
        if (segment > 0 && along <= segment)
        {
            r.P.X = w[i].P.X + dx * along / segment;
            r.P.Y = w[i].P.Y + dy * along / segment;
            r.P.Z = w[i].P.Z + dz * along / segment;
        }
        r.Pitch = w[i].Pitch + (w[i + 1].Pitch - w[i].Pitch) * t;
        r.DeltaH = w[i].DeltaH + (w[i + 1].DeltaH - w[i].DeltaH) * t;
        r.FOV = w[i].FOV + (w[i + 1].FOV - w[i].FOV) * t;
        return r;
    }
    return std::nullopt;
}

int completeWaypoints(std::vector<FLYTROUGHWAYPOINT>& w)
{
    // With no waypoint flown there are no settings worth passing on, so the path is left alone.
    bool flown = false;
    for (const auto& p : w)
        flown = flown || p.Traversed != 0;
    if (!flown)
        return 0;
    int completed = 0;
    // Going forward lets settings travel over several gaps: if waypoints 2 and 3 were not flown,
    // both end up with those of 1. The first waypoint has no predecessor and is never completed.
    for (size_t i = 1; i < w.size(); ++i)
    {
        if (w[i].Traversed != 0)
            continue;
        w[i].SKEW = w[i - 1].SKEW;
        w[i].DeltaH = w[i - 1].DeltaH;
        w[i].FOV = w[i - 1].FOV;
        w[i].Pitch = w[i - 1].Pitch;
        // The mark keeps a second run from completing the same waypoint again, and nextWaypoint()
        // from overwriting its settings.
        ++w[i].Traversed;
        ++completed;
    }
    return completed;
}

mx::gis::VectorLayer flyThroughLayer(const std::vector<FLYTROUGHWAYPOINT>& w)
{
    mx::gis::VectorLayer layer;
    layer.name = "FlyTrough";
    layer.type = mx::gis::ShapeType::Point;
    for (const auto& p : w)
    {
        mx::gis::VectorShape shape;
        shape.parts = {{{p.P.X, p.P.Y, p.P.Z, p.P.M}}};
        layer.shapes.push_back(std::move(shape));
    }
    // The settings' fields, which the layer does not have yet, with every waypoint's values.
    return withWaypointSettings(layer, w);
}

mx::gis::VectorLayer withWaypointSettings(const mx::gis::VectorLayer& opened,
                                          const std::vector<FLYTROUGHWAYPOINT>& w)
{
    using mx::gis::FieldType;
    // Works on a copy, so the opened layer stays as it was read.
    mx::gis::VectorLayer layer = opened;
    struct Setting
    {
        const char* name;
        FieldType type;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        double (*value)(const FLYTROUGHWAYPOINT&);
    };
    const Setting settings[] = {
        {"SKEW", FieldType::Real, [](const FLYTROUGHWAYPOINT& p) { return double(p.SKEW); }},
        {"Traversed", FieldType::Integer, [](const FLYTROUGHWAYPOINT& p) { return double(p.Traversed); }},
        {"STA", FieldType::Real, [](const FLYTROUGHWAYPOINT& p) { return double(p.Sta); }},
        {"FOV", FieldType::Real, [](const FLYTROUGHWAYPOINT& p) { return double(p.FOV); }},
        {"DeltaH", FieldType::Real, [](const FLYTROUGHWAYPOINT& p) { return double(p.DeltaH); }},
        {"Pitch", FieldType::Real, [](const FLYTROUGHWAYPOINT& p) { return double(p.Pitch); }},
    };
    size_t fieldOfSetting[std::size(settings)];
    for (size_t s = 0; s < std::size(settings); ++s)
    {
        // The names are matched without regard to case, so "STA" finds the "Sta" that the path was
        // read from and no second field is added.
        int i = layer.fieldIndex(settings[s].name);
        if (i < 0)
        {
            layer.fields.push_back({settings[s].name, settings[s].type,
                                    settings[s].type == FieldType::Integer ? 10 : 12,
                                    settings[s].type == FieldType::Integer ? 0 : 3});
            i = static_cast<int>(layer.fields.size()) - 1;
        }
        // Positions are kept instead of pointers, because adding a further field can move the
        // whole field list in memory.
        fieldOfSetting[s] = static_cast<size_t>(i);
    }
    // Waypoint k is the k-th shape with a point, as the path was read.
    size_t k = 0;
    for (auto& shape : layer.shapes)
    {
        // Must come before the values are set, since fields added above have no value in the
        // shapes yet. Shapes without a point are widened too, so every shape has one value per
        // field.
        shape.values.resize(layer.fields.size());
        // Such a shape is skipped without advancing k, the same test as in readFlyThroughPath().
        // Counting it would shift all later settings by one shape.
        if (shape.parts.empty() || shape.parts[0].empty() || k >= w.size())
            continue;
        for (size_t s = 0; s < std::size(settings); ++s)
        {
            mx::gis::FieldValue& value = shape.values[fieldOfSetting[s]];
            value.number = settings[s].value(w[k]);
            // A field the file made a text field takes the number as text.
            value.text = layer.fields[fieldOfSetting[s]].type == FieldType::String
                             ? mx::platform::format("%g", value.number)
                             : std::string();
        }
        ++k;
    }
    return layer;
}

std::string waypointListing(const std::vector<FLYTROUGHWAYPOINT>& w)
{
    std::string text = "Sta,DH,Pitch,FOV,Azim,Skew,Traversed\r\n";
    // Eye height, pitch and field of view are rounded to whole numbers, so the path cannot be
    // restored exactly from the listing.
    for (const auto& p : w)
        text += mx::platform::format("%.2f,%.0f,%.0f,%.0f,%.1f,%.1f,%d\r\n", static_cast<double>(p.Sta),
                                     static_cast<double>(p.DeltaH), static_cast<double>(p.Pitch),
                                     static_cast<double>(p.FOV), static_cast<double>(p.Azim),
                                     static_cast<double>(p.SKEW), p.Traversed);
    return text;
}

std::optional<FLYTROUGHWAYPOINT> nextWaypoint(std::vector<FLYTROUGHWAYPOINT>& w, int k)
{
    // The last waypoint has no successor, so k may be at most size - 2.
    if (k < 0 || k + 1 >= static_cast<int>(w.size()))
        return std::nullopt;
    auto& next = w[static_cast<size_t>(k + 1)];
    const auto& here = w[static_cast<size_t>(k)];
    // Only the first arrival copies the settings; a waypoint already traversed keeps its own.
    if (next.Traversed == 0)
    {
        next.SKEW = here.SKEW;
        next.DeltaH = here.DeltaH;
        next.FOV = here.FOV;
        next.Pitch = here.Pitch;
    }
    // Each arrival counts, so the value can rise above 1. The caller receives a copy taken after
    // counting, and changes to it do not reach the path.
    ++next.Traversed;
    return next;
}

std::optional<FLYTROUGHWAYPOINT> previousWaypoint(const std::vector<FLYTROUGHWAYPOINT>& w, int k)
{
    // Stepping back copies no settings and counts nothing, so the path can be passed as const.
    if (k < 1 || k >= static_cast<int>(w.size()))
        return std::nullopt;
    return w[static_cast<size_t>(k - 1)];
}

} // namespace mx::view
