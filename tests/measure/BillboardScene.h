#pragma once
// Billboards put straight into the engine for the measuring tests: signs, text labels and the
// labels of measurements, each with a small picture whose bytes are known.

#include "MeasureSession.h"

#include "measure/IconFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace measuretest
{

constexpr int kLabelWidth = 6, kLabelHeight = 4;

// A billboard at a project point with its anchor lift [m] above it: a sign (type 2), a text label
// (type 0) or a measurement's label (alpha 2, type 1).
inline void addBillboard(const std::string& id, const TGIS_Point3D& at, double lift, int alpha, int type)
{
    const size_t bytes = mx::measure::iconImageBytes(kLabelWidth, kLabelHeight, alpha);
    std::vector<unsigned char> image(bytes);
    for (size_t i = 0; i < bytes; ++i)
        image[i] = static_cast<unsigned char>(i * 7);
    double position[3], pivot[3], rotation[3] = {0, 0, -15};
    toLocal(at, position);
    std::copy_n(position, 3, pivot);
    pivot[2] += lift;
    float rgb[3] = {0.0f, 0.5f, 1.0f};
    ASSERT_GT(Ov3d_Measure_Billboard_Add_Item(id.c_str(), image.data(), kLabelWidth, kLabelHeight, alpha, 2,
                                              0, 1, 1, type, rgb, 4.0f, 2.0, position, pivot, rotation),
              0);
}

// A sign billboard 2 m high at a project point.
inline void addSign(const std::string& id, const TGIS_Point3D& at)
{
    addBillboard(id, at, 1.0, 1, 2);
}

} // namespace measuretest
