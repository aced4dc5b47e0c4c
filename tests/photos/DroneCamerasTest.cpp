/*
 * Checks how a camera model text is turned into a DRONE record, and how the lines of a CSV table
 * are split into fields. The cases run against the table the program itself supplies, so they
 * depend on its rows and their order: a model matching several rows gets the first.
 */
#include "photos/DroneCameras.h"

#include "shell/Startup.h"

#include <gtest/gtest.h>

namespace
{

struct DroneCase
{
    const char* model;
    const char* name;
    const char* camera;
    int rollingShutter;
    int width;
    float focal;
};

TEST(DroneCameras, PayloadWordsThenTableRowsByCameraOrDroneName)
{
    const std::vector<std::string> table = mx::shell::droneCameraTable();
    // ZenmuseP1 fits both P1 rows and gets the 35 mm one; only the full drone name reaches the 50
    // mm row. A table match takes Camera from the row, so "FC8482 Camera" becomes "FC8482", while
    // payload and unknown models keep their text as given, with width and focal length 0.
    const DroneCase cases[] = {
        {"M3E", "Mavic 3E", "M3E", 0, 5280, 12.29f},
        {"m3e", "Mavic 3E", "M3E", 0, 5280, 12.29f},    // case ignored
        {"Mavic 3T", "Mavic 3T", "M3T", 1, 8000, 4.4f}, // by drone name; "  0" is a rolling shutter
        {"M4E", "Matrice 4E", "M4E", 0, 5280, 12.29f},  // the first row of that camera wins
        {"ZenmuseP1", "M300 P1 (35mm)", "ZenmuseP1", 0, 8192, 35.0f},
        {"M300 P1 (50mm)", "M300 P1 (50mm)", "ZenmuseP1", 0, 8192, 50.0f},
        {"FC8482 Camera", "Mini 4 Pro", "FC8482", 1, 8064, 24.68f},
        {"", "UNKNOWN", "", 1, 0, 0.0f},
        {"Phantom", "UNKNOWN", "Phantom", 1, 0, 0.0f},
        // Payload names count as whole words only.
        {"PSDK 102S", "PSDK102S", "PSDK 102S", 0, 0, 0.0f},
        {"SHARE 102S", "PSDK102S", "SHARE 102S", 0, 0, 0.0f}, // the first rule wins
        {"SHARE202SPRO", "SHARE202SPRO", "SHARE202SPRO", 0, 0, 0.0f},
        {"SHARE-61", "PSDK302S", "SHARE-61", 0, 0, 0.0f},
        {"FC2102S", "UNKNOWN", "FC2102S", 1, 0, 0.0f},
        {"SHAREHOLDER", "UNKNOWN", "SHAREHOLDER", 1, 0, 0.0f},
    };
    for (const DroneCase& c : cases)
    {
        SCOPED_TRACE(c.model);
        const DRONE drone = mx::photos::droneFromModel(c.model, table);
        EXPECT_EQ(drone.Name, c.name);
        EXPECT_EQ(drone.Camera, c.camera);
        EXPECT_EQ(drone.RollingShutter, c.rollingShutter);
        EXPECT_EQ(drone.Width, c.width);
        EXPECT_FLOAT_EQ(drone.Focal, c.focal);
    }
    const DRONE m3e = mx::photos::droneFromModel("M3E", table);
    EXPECT_EQ(m3e.Height, 3956);
    EXPECT_FLOAT_EQ(m3e.Widthmm, 17.4f);
    EXPECT_FLOAT_EQ(m3e.Focal35Length, 24.0f);
}

TEST(DroneCameras, CsvFieldsKeepBlanksAndQuotedCommas)
{
    // Blanks stay because the table tells "  0" from "0"; a doubled quote inside quotes gives one
    // quote, and the comma at the end still opens a last, empty field.
    EXPECT_EQ(mx::photos::splitCsvLine("a,  0,\"b,c\",\"say \"\"x\"\"\","),
              (std::vector<std::string>{"a", "  0", "b,c", "say \"x\"", ""}));
}

} // namespace
