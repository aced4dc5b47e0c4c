#include "solar/ShadingCore.h"

#include "core/SunPosition.h"
#include "platform/TextUtil.h"
#include "solar/Irradiance.h"
#include "solar/SunPath.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace mx::solar
{
namespace
{

// The panel's own slab in the local frame: its corner rectangle, thickened along the normal.
// Rays leave the panel's surface, so a hit inside it is the panel itself, never a shade.
class OwnSlab
{
public:
    OwnSlab(const PANEL& panel, const double shift[3])
    {
        for (int k = 0; k < 4; ++k)
            m_corner[k] = {panel.Corners[k].X - shift[0], panel.Corners[k].Y - shift[1],
                           panel.Corners[k].Z - shift[2]};
        m_u = m_corner[3] - m_corner[0]; // lower left -> lower right
        m_v = m_corner[1] - m_corner[0]; // lower left -> upper left
        const Vec3 n = cross(m_u, m_v);
        const double uu = dot(m_u, m_u), vv = dot(m_v, m_v), nn = length(n);
        m_valid = uu > 1e-8 && vv > 1e-8 && nn > 1e-8;
        if (!m_valid)
            return;
        m_normal = mx::core::normalized(n);
        m_uu = uu;
        m_vv = vv;
        m_marginU = kMargin_m / std::sqrt(uu);
        m_marginV = kMargin_m / std::sqrt(vv);
        m_halfThickness = std::max(0, panel.Thickness) / 1000.0 + kMargin_m;
    }

    bool contains(const double p[3]) const
    {
        if (!m_valid)
            return false;
        const Vec3 d = Vec3{p[0], p[1], p[2]} - m_corner[0];
        const double s = dot(d, m_u) / m_uu, t = dot(d, m_v) / m_vv;
        return s >= -m_marginU && s <= 1 + m_marginU && t >= -m_marginV && t <= 1 + m_marginV &&
               std::fabs(dot(d, m_normal)) <= m_halfThickness;
    }

    // The slab's three linear measures (across, along, off the plane) at a point, and their
    // change per metre along a direction: along the ray from + t * dir each is a + b * t.
    void measuresAt(const double p[3], double a[3]) const
    {
        if (!m_valid)
        {
            a[0] = a[1] = a[2] = 0;
            return;
        }
        const Vec3 d = Vec3{p[0], p[1], p[2]} - m_corner[0];
        a[0] = dot(d, m_u) / m_uu;
        a[1] = dot(d, m_v) / m_vv;
        a[2] = dot(d, m_normal);
    }
    void measuresAlong(const Vec3& dir, double b[3]) const
    {
        if (!m_valid)
        {
            b[0] = b[1] = b[2] = 0;
            return;
        }
        b[0] = dot(dir, m_u) / m_uu;
        b[1] = dot(dir, m_v) / m_vv;
        b[2] = dot(dir, m_normal);
    }

    // The distance along from + t * dir (dir of unit length) from which hits can count: where the
    // ray leaves the slab when it is still inside at skip, else skip. Hits before it all lie in
    // the slab (less a hair, so that rounding never drops a hit that counts). a and b are the
    // measures at from and along dir.
    double countsFrom(const double a[3], const double b[3], double skip) const
    {
        if (!m_valid)
            return skip;
        // The slab is where the three measures lie in their ranges.
        const double lo[3] = {-m_marginU, -m_marginV, -m_halfThickness};
        const double hi[3] = {1 + m_marginU, 1 + m_marginV, m_halfThickness};
        double enter = -HUGE_VAL, leave = HUGE_VAL;
        for (int k = 0; k < 3; ++k)
        {
            if (b[k] == 0)
            {
                if (a[k] < lo[k] || a[k] > hi[k])
                    return skip;
                continue;
            }
            const double t0 = (lo[k] - a[k]) / b[k], t1 = (hi[k] - a[k]) / b[k];
            enter = std::max(enter, std::min(t0, t1));
            leave = std::min(leave, std::max(t0, t1));
        }
        if (!(enter <= skip && skip <= leave))
            return skip;
        return std::max(skip, leave - kHair_m);
    }

private:
    static constexpr double kMargin_m = 0.02;
    static constexpr double kHair_m = 1e-4;
    Vec3 m_corner[4];
    Vec3 m_u, m_v, m_normal;
    double m_uu = 0, m_vv = 0, m_marginU = 0, m_marginV = 0, m_halfThickness = 0;
    bool m_valid = false;
};

// The segment query with hits on the panel's own slab passed over.
bool obstructed(const SegmentQuery& query, const OwnSlab& slab, const double from[3], const double to[3],
                double hit[3])
{
    double skip = kRaySkip_m;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (!query(from, to, skip, hit))
            return false;
        if (!slab.contains(hit))
            return true;
        const double d =
            std::sqrt((hit[0] - from[0]) * (hit[0] - from[0]) + (hit[1] - from[1]) * (hit[1] - from[1]) +
                      (hit[2] - from[2]) * (hit[2] - from[2]));
        skip = d + 1e-3;
    }
    return false; // still inside the slab: the panel's own faces only
}

// The test points of the variant in project coordinates: the centre, then the corners.
std::vector<Vec3> testPoints(const PANEL& panel, bool onlyCenter)
{
    std::vector<Vec3> points{{panel.CenterPoint.X, panel.CenterPoint.Y, panel.CenterPoint.Z}};
    if (!onlyCenter)
        for (const TGIS_Point3D& c : panel.Corners)
            points.push_back({c.X, c.Y, c.Z});
    return points;
}

// Sun-path entries the analysis looks at: sun higher than the minimum and not too far from the
// panel normal.
bool analysedHour(const SunHours& h, double tilt, double azimuth, double& theta)
{
    if (h.altitude <= kMinimumAltitude_deg)
        return false;
    theta = IncidentAngle(tilt, azimuth, h.altitude, h.azimuth);
    return theta <= kMaximumIncidence_deg;
}

int twoDigits(const char* text)
{
    int value = 0;
    for (int k = 0; k < 2 && text[k] >= '0' && text[k] <= '9'; ++k)
        value = value * 10 + (text[k] - '0');
    return value;
}

} // namespace

AnalysedHours analysedHours(const std::vector<SunHours>& sun, double tilt, double azimuth)
{
    AnalysedHours a;
    for (size_t i = 0; i < sun.size(); ++i)
    {
        double theta = 0;
        if (!analysedHour(sun[i], tilt, azimuth, theta))
            continue;
        a.entries.push_back(static_cast<int>(i));
        a.incidence.push_back(theta);
        a.iam.push_back(IAMFactor(theta));
        a.directions.push_back(SunDirection(sun[i].altitude, sun[i].azimuth));
        a.angles.push_back(hourAngles(sun[i].altitude, theta));
    }
    return a;
}

RayPassResult castShadingRays(const PANEL& panel, const std::vector<SunHours>& sun, const double shift[3],
                              const AnalysisOptions& options, const RayCaster& rays,
                              const std::atomic<bool>* cancel, const std::function<void(int)>& pointDone)
{
    return castShadingRays(panel, sun, analysedHours(sun, panel.DTilt, panel.DAzimuth), shift, options, rays,
                           cancel, pointDone);
}

RayPassResult castShadingRays(const PANEL& panel, const std::vector<SunHours>& sun,
                              const AnalysedHours& analysed, const double shift[3],
                              const AnalysisOptions& options, const RayCaster& rays,
                              const std::atomic<bool>* cancel, const std::function<void(int)>& pointDone)
{
    RayPassResult result;
    const std::vector<Vec3> points = testPoints(panel, options.onlyCenter);
    const int n = static_cast<int>(points.size());
    const size_t entries = sun.size();
    result.points = n;
    result.shaded.assign(static_cast<size_t>(n) * entries, 0);
    const std::vector<int>& hours = analysed.entries;
    const std::vector<Vec3>& directions = analysed.directions;

    const OwnSlab slab(panel, shift);
    // The slab's measures change along each hour's direction alike for every test point.
    std::vector<double> along(3 * hours.size());
    if (rays.blocked)
        for (size_t h = 0; h < hours.size(); ++h)
            slab.measuresAlong(directions[h], &along[3 * h]);
    std::vector<double> segments;
    std::vector<std::uint8_t> maybe(hours.size(), 1);
    for (int k = 0; k < n; ++k)
    {
        if (cancel && cancel->load(std::memory_order_relaxed))
        {
            result.cancelled = true;
            break;
        }
        ++result.processed;
        result.log += platform::format("Processing test point %d/%d...\n", k + 1, n);
        const double start[3] = {points[k].x - shift[0], points[k].y - shift[1], points[k].z - shift[2]};
        // All rays of the point at once, hits within its own slab left out: only those that
        // meet the scene go through the single query, which finds their hit points.
        if (rays.blocked && !hours.empty())
        {
            double at[3];
            slab.measuresAt(start, at);
            segments.resize(7 * hours.size());
            for (size_t h = 0; h < hours.size(); ++h)
            {
                const Vec3& d = directions[h];
                double* s = &segments[7 * h];
                std::copy_n(start, 3, s);
                s[3] = start[0] + kRayLength_m * d.x;
                s[4] = start[1] + kRayLength_m * d.y;
                s[5] = start[2] + kRayLength_m * d.z;
                s[6] = slab.countsFrom(at, &along[3 * h], kRaySkip_m);
            }
            rays.blocked(hours.size(), segments.data(), maybe.data());
        }
        int shadedHours = 0;
        for (size_t h = 0; h < hours.size(); ++h)
        {
            if (!maybe[h])
                continue;
            const Vec3& d = directions[h];
            const double end[3] = {start[0] + kRayLength_m * d.x, start[1] + kRayLength_m * d.y,
                                   start[2] + kRayLength_m * d.z};
            double hit[3] = {0, 0, 0};
            if (!obstructed(rays.query, slab, start, end, hit))
                continue;
            const int i = hours[h];
            result.shaded[static_cast<size_t>(k) * entries + i] = 1;
            ++shadedHours;
            if (options.writeRayFile)
                result.rays.push_back({{start[0], start[1], start[2]},
                                       {hit[0], hit[1], hit[2]},
                                       sun[i].altitude,
                                       sun[i].azimuth});
        }
        const int cast = static_cast<int>(hours.size());
        result.raysCast += cast;
        result.shadedHours.push_back(shadedHours);
        result.hoursCast.push_back(cast);
        if (pointDone)
            pointDone(k);
        const double percent = cast > 0 ? 100.0 * shadedHours / cast : 0.0;
        if (options.optimizerType == 0 && percent > 20)
        {
            result.skippedRays = (n - 1 - k) * cast;
            result.log +=
                platform::format("String inverter early exit: Point %d has %.1f%% shading\n", k + 1, percent);
            result.log += platform::format("Skipping remaining %d points\n", n - 1 - k);
            break;
        }
        result.log += platform::format("Point %d: %d shaded hours\n", k + 1, shadedHours);
    }
    return result;
}

namespace
{

// The climate's plane-of-array irradiance of an hour [W/m2] and its components; false when the
// table has no line for the hour (the hour then brings no energy).
bool climateIrradiance(const ClimateTable& climate, const SunHours& h, int month, int day, int hour,
                       double theta, const HourAngles& angles, double cosTilt, double albedo,
                       IrradianceComponents& components, double& g)
{
    const auto line = climate.irradiance(month, day, hour);
    if (!line)
        return false;
    components = *line;
    HourlySunData data;
    data.altitude = h.altitude;
    data.azimuth = h.azimuth;
    data.beamHorizontalIrradiance = components.beam;
    data.diffuseHorizontalIrradiance = components.diffuse;
    data.reflectedHorizontalIrradiance = components.reflected;
    g = tiltedIrradiance(data, theta, angles, cosTilt, albedo);
    return true;
}

// The shading loss of an hour [%] from its shaded test points, and whether it counts as shaded:
// a string inverter loses 70 % with any shaded point, optimizers 70 % of the shaded share.
double hourLoss(int shadedPoints, int processed, int optimizerType, bool& shaded)
{
    shaded = false;
    if (shadedPoints <= 0)
        return 0;
    const double loss = optimizerType == 0 ? 70.0 : 70.0 * shadedPoints / processed;
    shaded = optimizerType == 0 || loss > 10;
    return loss;
}

void addHour(EnergyTotals& t, int month, double energy, double unshadedEnergy, double climateSum,
             const PanelConstants& c, bool shaded)
{
    t.annual += energy;
    t.unshaded += unshadedEnergy;
    t.raw += climateSum * c.area_m2 * c.efficiency / 1000;
    if (month < 1 || month > 12)
        return;
    t.monthlyEnergy[month - 1] += energy;
    t.monthlyShaded[month - 1] += shaded;
    t.monthlyDirect[month - 1] += 1;
    t.monthlyRaw[month - 1] += climateSum * c.area_m2 / 1000;
}

} // namespace

EnergyTotals computeHourlyEnergy(const PANEL& panel, std::vector<SunHours>& sun, const RayPassResult& rays,
                                 const ClimateTable* climate, const AnalysisOptions& options,
                                 std::vector<HourRow>& rows)
{
    return computeHourlyEnergy(panel, sun, analysedHours(sun, panel.DTilt, panel.DAzimuth), rays, climate,
                               options, rows);
}

EnergyTotals computeHourlyEnergy(const PANEL& panel, std::vector<SunHours>& sun,
                                 const AnalysedHours& analysed, const RayPassResult& rays,
                                 const ClimateTable* climate, const AnalysisOptions& options,
                                 std::vector<HourRow>& rows)
{
    EnergyTotals t;
    rows.clear();
    rows.reserve(analysed.entries.size());
    const PanelConstants c = panelConstants(panel);
    const bool haveClimate = climate && climate->usable();
    const bool temperatureModel = haveClimate && climate->hasTemperature();
    const double cosTilt = tiltCosine(panel.DTilt);
    const size_t entries = sun.size();
    for (size_t a = 0; a < analysed.entries.size(); ++a)
    {
        const auto i = static_cast<size_t>(analysed.entries[a]);
        SunHours& h = sun[i];
        HourRow row;
        row.incidence = analysed.incidence[a];
        const int month = twoDigits(h.date + 5), day = twoDigits(h.date + 8), hour = twoDigits(h.time);
        row.entry = static_cast<int>(i);
        row.iam = analysed.iam[a];
        IrradianceComponents components;
        double g = 0;
        if (haveClimate &&
            !climateIrradiance(*climate, h, month, day, hour, row.incidence, analysed.angles[a], cosTilt,
                               options.groundAlbedo, components, g))
            ++t.missingClimateLines;
        g *= row.iam;
        ++t.directSunHours;

        row.processedPoints = rays.processed;
        for (int k = 0; k < rays.processed; ++k)
            row.shadedPoints += rays.shaded[static_cast<size_t>(k) * entries + i];
        row.loss = hourLoss(row.shadedPoints, rays.processed, options.optimizerType, row.shaded);
        h.SHADED = row.shaded;
        t.shadedHours += row.shaded;

        if (temperatureModel)
        {
            const double cell = climate->temperature(month, day, hour, 20.0) + (c.noct_C - 20) * g / 800;
            g *= 1 + c.tempCoefficient * (cell - 25);
        }
        const double unshadedG = g;
        if (row.loss > 0)
            g *= 1 - row.loss / 100;
        h.Irradiance = g;
        row.energy = mx::core::singlePrecision(g * c.area_m2 * c.efficiency / 1000);
        row.climateIrradiance = components.beam + components.diffuse + components.reflected;
        addHour(t, month, row.energy, mx::core::singlePrecision(unshadedG * c.area_m2 * c.efficiency / 1000),
                row.climateIrradiance, c, row.shaded);
        row.total = t.annual;
        row.directSunHours = t.directSunHours;
        rows.push_back(row);
    }
    return t;
}

void fillResults(const PANEL& panel, const EnergyTotals& t, const AnalysisOptions& options,
                 CombinedPanelResults& r)
{
    // Only a module with a back side gains from the light the roof reflects.
    const double factor = panel.BifacialFactor_Percent > 0 ? options.bifacialGainFactor : 1.0;
    const double powerKw = panelPowerKw(panel);
    r.panel.Annual_kWh = r.annualEnergyMonofacial = r.AdjustedEnergy = t.annual;
    r.annualEnergyBifacial = t.annual * factor;
    r.RawEnergy = t.raw;
    for (int m = 0; m < 12; ++m)
    {
        r.monthlyEnergyMonofacial[m] = r.MonthlyAdjusted[m] = t.monthlyEnergy[m];
        r.monthlyEnergyBifacial[m] = t.monthlyEnergy[m] * factor;
        r.MonthlyRaw[m] = t.monthlyRaw[m];
        r.MonthlyShadedHours[m] = t.monthlyShaded[m];
        r.shading.monthlyShading[m] =
            t.monthlyDirect[m] > 0 ? 100.0 * t.monthlyShaded[m] / t.monthlyDirect[m] : 0;
    }
    r.Shaded_Hours = r.shading.Shaded_Hours = t.shadedHours;
    r.shading.DirectSun_Hours = t.directSunHours;
    r.shading.Shading_Percent = t.directSunHours > 0 ? 100.0 * t.shadedHours / t.directSunHours : 0;
    // The loss compares the same hours with and without shade, so an unshaded panel loses 0.
    const double loss = std::max(0.0, t.unshaded - t.annual);
    r.shading.energyLossKwh = r.Shadingloss_kWh = loss;
    r.ShadingLoss_Percent = t.unshaded > 0 ? 100.0 * loss / t.unshaded : 0;
    r.NormalizedYield = powerKw > 0 ? t.annual / powerKw : 0;
    r.energyPerKwp = r.NormalizedYield;
    r.bifacialJustified = panel.BifacialFactor_Percent > 0;
    r.technologyRecommendation = r.bifacialJustified ? "Bifacial" : "Monofacial";
    r.realisticBifacialGain = r.bifacialJustified ? panel.BifacialFactor_Percent / 100.0 * t.annual : 0;
}

} // namespace mx::solar
