#pragma once
// The sample house in the main window as users meet it, and real mouse clicks on the engine's
// window at the pixels that show given points of the house.

#include "core/PanelStruct.h"
#include "engine/ov3dx.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/forms/Unit1.h"

#include "support/ViewInput.h"

#include <QCoreApplication>
#include <QOpenGLWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace houseroad
{

// The sample house's offset file puts file coordinates at easting 700000, northing 3550000.
constexpr double kEast = 700000.0, kNorth = 3550000.0;

// A point of the house's roofs (the south roof is x -6..6, y -4..0 in the file's metres) on its
// surface, in project coordinates.
inline TGIS_Point3D roofPoint(double x, double y)
{
    return {kEast + x, kNorth + y, GetZFromXY(kEast + x, kNorth + y), 0};
}

// The pixel of the engine's window whose model point lies nearest to p in plan; (-1, -1) when no
// pixel within 0.3 m shows the model there.
inline QPoint pixelNearest(QWidget* gl, const TGIS_Point3D& p)
{
    QPoint best(-1, -1);
    double bestDistance = 0.3;
    for (int y = 31; y < gl->height(); y += 2)
        for (int x = 0; x < gl->width(); x += 2)
        {
            int hit = 0;
            char layer[256], item[256];
            float rgb[3];
            double local[3];
            if (!Ov3d_Get_Mesh_Location_At_Point(x, y - 30, &hit, local, layer, item, rgb))
                continue;
            const double d = std::hypot(local[0] + OC(0) - p.X, local[1] + OC(1) - p.Y);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = QPoint(x, y);
            }
        }
    return best;
}

// The engine's window of the main form.
inline QOpenGLWidget* engineWindow(TFormOv3& form)
{
    return form.ViewPanel->findChild<QOpenGLWidget*>();
}

// A click at the pixel nearest to p, with the engine's pick messages handled.
inline void clickAt(QWidget* gl, const TGIS_Point3D& p, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint pixel = pixelNearest(gl, p);
    ASSERT_GE(pixel.x(), 0) << p.X << " " << p.Y << " is not in view";
    test::mouseClick(gl, pixel, button);
    QCoreApplication::sendPostedEvents();
}

// The view straight down on the house.
inline void lookStraightDown()
{
    Ov3d_ZoomReset();
    Ov3d_RotateCamera(0, 90, 0, 0);
    Ov3d_RenderOpenGLScene();
}

inline std::vector<std::string> layerNames()
{
    std::vector<std::string> names;
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
        names.emplace_back(name);
    return names;
}

inline std::vector<std::string> filesIn(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == extension)
            found.push_back(entry.path().string());
    return found;
}

} // namespace houseroad
