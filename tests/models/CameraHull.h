#pragma once
// The camera hull a model's folder may hold: "cams_convexhull.shp", one small polygon near the
// sample house, written through the program's own vector writer.

#include "gis/VectorLayer.h"

#include <gtest/gtest.h>

#include <string>

namespace test
{

// Writes folder + "cams_convexhull.shp" (with its companions) and returns the ".shp" path.
inline std::string writeCameraHull(const std::string& folder)
{
    mx::gis::VectorLayer hull;
    hull.type = mx::gis::ShapeType::Polygon;
    hull.fields = {{"Name", mx::gis::FieldType::String, 10, 0}};
    hull.shapes.push_back({{{{700000, 3550000, 0, 0},
                             {700010, 3550000, 0, 0},
                             {700010, 3550010, 0, 0},
                             {700000, 3550000, 0, 0}}},
                           {mx::gis::FieldValue::of("c")}});
    const std::string path = folder + "cams_convexhull.shp";
    std::string error;
    EXPECT_TRUE(mx::gis::writeVectorLayer(path, hull, {}, error)) << error;
    return path;
}

} // namespace test
