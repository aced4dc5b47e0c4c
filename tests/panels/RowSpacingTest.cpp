/*
 * Checks the spacing between module rows against hand-worked figures and against relations that
 * must hold whatever the exact numbers. Each PANEL is built by module() and passed straight to the
 * calculation, so the tests need no panel store or template set up first. They go from the shadow
 * at one given sun angle, through the yearly result, to the text made from that result.
 */
#include "panels/RowSpacing.h"

#include "panels/PanelsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

PANEL module(double tilt, double azimuth, double efficiency = 21)
{
    PANEL p{};
    p.Length = 2465;
    p.Width = 1134;
    p.DTilt = tilt;
    p.DAzimuth = azimuth;
    p.Efficiency = efficiency;
    p.CenterLat = 32.08;
    p.CenterLon = 34.78;
    return p;
}

TEST(RowSpacing, ShadowOfTheUpperEdge)
{
    // h = 2.465 x sin 30 = 1.2325 m; tan 15 degrees gives 4.60 m facing south, x cos 45 facing south-east.
    EXPECT_NEAR(mx::panels::shadowSpacing(module(30, 180), 15), 4.60, 0.005);
    EXPECT_NEAR(mx::panels::shadowSpacing(module(30, 135), 15), 3.25, 0.005);
    EXPECT_NEAR(mx::panels::shadowSpacing(module(0, 180), 45), 0.1, 1e-6); // at least 0.1 m high
}

TEST(RowSpacing, YearOfClearSkySun)
{
    const RowSpacingResult south = RowSpacing4Panel(module(30, 180));
    const float angles[5] = {south.sunAngle95, south.sunAngle90, south.sunAngle85, south.sunAngle80,
                             south.sunAngle75};
    const float spacings[5] = {south.spacing95, south.spacing90, south.spacing85, south.spacing80,
                               south.spacing75};
    // From the 95 to the 75 figure the sun angle may only stay or rise in whole degrees; a higher
    // sun shortens the shadow, so the spacing may only stay or shrink.
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_GE(angles[k], 1);
        EXPECT_EQ(angles[k], std::floor(angles[k]));
        if (k > 0)
        {
            EXPECT_GE(angles[k], angles[k - 1]);
            EXPECT_LE(spacings[k], spacings[k - 1]);
        }
    }
    EXPECT_GT(south.AnnualEnergy, 0);
    EXPECT_GT(south.totalProductiveHours, 1000);

    // 170 and 190 lie 10 degrees either side of south, so their spacings must agree within 5 %.
    const RowSpacingResult a = RowSpacing4Panel(module(30, 170)), b = RowSpacing4Panel(module(30, 190));
    EXPECT_NEAR(a.spacing95, b.spacing95, 0.05 * a.spacing95);
    // Due east is 90 degrees off south, where the cosine factor and with it the spacing drop to 0.
    EXPECT_NEAR(RowSpacing4Panel(module(30, 90)).spacing95, 0, 1e-3);
    EXPECT_EQ(RowSpacing4Panel(module(30, 180, 0.21)).spacing85, south.spacing85);
    const RowSpacingResult none = RowSpacing4Panel(module(30, 180, 0));
    EXPECT_EQ(none.spacing95, 0);
    EXPECT_EQ(none.sunAngle75, 0);
}

TEST(RowSpacing, HelpTextSaysWhatItComputes)
{
    const PANEL p = module(30, 180);
    const std::string text = mx::panels::rowSpacingComparisonText(p, RowSpacing4Panel(p));
    EXPECT_NE(text.find("Clear-sky sun-geometry estimate"), std::string::npos);
    EXPECT_EQ(text.find("ray-casting"), std::string::npos);
    EXPECT_EQ(text.find("PVGIS"), std::string::npos);
    EXPECT_NE(text.find("Tilt 30° Azimuth 180° Length 2.46m"), std::string::npos);
}

} // namespace
