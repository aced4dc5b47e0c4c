#include "view/GoToPlace.h"

#include "engine/ov3dx.h"
#include "gis/DegreeText.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/ShellGlobals.h"
#include "shell/forms/Unit1.h"
#include "view/Viewports.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sys/stat.h>

namespace mx::view
{

namespace
{

// Leading numbers of a text, separated by blanks, as "%lf%lf" reads them.
int leadingNumbers(const std::string &text, double out[], int most)
{
    const char *p = text.data(), *end = text.data() + text.size();
    int n = 0;
    while (n < most)
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == ','))
            ++p;
        if (p < end && *p == '+')
            ++p;
        const auto r = std::from_chars(p, end, out[n]);
        if (r.ec != std::errc())
            break;
        p = r.ptr;
        ++n;
        if (p < end && *p != ' ' && *p != '\t' && *p != ',')
            break; // "32/15/..." stops at the "/"
    }
    return n;
}

std::string dayOf(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

std::optional<ProjectPoint> readExchangeFile(const std::string &file, std::time_t now, std::string &error)
{
    struct stat info
    {
    };
    if (::stat(file.c_str(), &info) != 0)
    {
        error = file + "\nNot found";
        return std::nullopt;
    }
    if (dayOf(info.st_mtime) != dayOf(now))
    {
        error = file + "\nNot from today";
        return std::nullopt;
    }
    const std::string text = StringFromFile(file);
    double v[3];
    if (leadingNumbers(text.substr(0, text.find('\n')), v, 3) < 3)
    {
        error = file + "\nholds no point";
        return std::nullopt;
    }
    return ProjectPoint{v[0], v[1], v[2]};
}

PlaceAnswer parsePlaceAnswer(const std::string &answer)
{
    double v[2];
    const int n = leadingNumbers(answer, v, 2);
    PlaceAnswer place;
    if (n == 2)
    {
        place.kind = v[0] < 200 && v[1] < 200 ? PlaceAnswer::Kind::LatLon : PlaceAnswer::Kind::EastNorth;
        place.a = v[0];
        place.b = v[1];
    }
    else if (n == 1)
    {
        place.kind = PlaceAnswer::Kind::LatitudeOnly;
        place.a = v[0];
    }
    return place;
}

std::optional<std::pair<double, double>> parseLatLonTexts(const std::string &latitude,
                                                          const std::string &longitude)
{
    const auto lat = mx::gis::GisStrToLatitude(mx::platform::trim(latitude));
    const auto lon = mx::gis::GisStrToLongitude(mx::platform::trim(longitude));
    if (!lat || !lon)
        return std::nullopt;
    return std::make_pair(*lat * 180.0 / std::numbers::pi, *lon * 180.0 / std::numbers::pi);
}

} // namespace mx::view

void Markez(double X, double Y, double Z)
{
    const QWidget *panel = FormOv3 ? FormOv3->ViewPanel : nullptr;
    const int width = panel ? panel->width() : 0, height = panel ? panel->height() : 0;
    const int x = width / 2, y = (height - 30) / 2;
    int hit = 0;
    double local[3] = {0, 0, 0};
    char layer[256] = "", item[256] = "";
    float rgb[3];
    // Without model under the centre the view point stands in for it.
    if (!Ov3d_Get_Mesh_Location_At_Point(x, y, &hit, local, layer, item, rgb))
        Ov3d_GetCameraViewPoint(&local[0], &local[1], &local[2]);
    const double d[3] = {static_cast<float>(X - (local[0] + OC(0))),
                         static_cast<float>(Y - (local[1] + OC(1))),
                         static_cast<float>(Z - (local[2] + OC(2)))};
    const std::string m = KORVEL_T + "M.vpt", mm = KORVEL_T + "MM.vpt";
    if (!SaveViewport(m))
        return;
    std::string error;
    const auto view = mx::view::readViewportFile(m, error);
    if (!view)
        return;
    mx::view::Viewport moved = *view;
    for (int i = 0; i < 3; ++i)
        moved.viewPoint[i] += d[i];
    if (!mx::view::writeViewportFile(mm, moved, error))
        return;
    RestoreViewport(mm);
}
