#pragma once
// The camera of a drone photo from the camera model its EXIF listing names: a few payload names
// by rule, the rest from the drone camera table TScam (header line, then one CSV row per drone).

#include <string>
#include <vector>

// A drone model's camera. Numbers are 0 until a table row sets them.
struct DRONE
{
    std::string Name = "UNKNOWN"; // drone (or payload) name
    std::string Camera;           // camera model as the EXIF reader reports it
    int Width = 0;                // image width [px]
    int Height = 0;               // image height [px]
    int QJPEGQualityEstimate = 0;
    int RollingShutter = 1;     // 1 rolling shutter, 0 global shutter
    float Focal = 0.0f;         // true focal length [mm]
    float Focal35Length = 0.0f; // 35 mm equivalent focal length [mm]
    float Widthmm = 0.0f;       // sensor width [mm]
};

// The drone record of Model_in from TScam. Payload names ("102S", "202S", "302S", "SHARE", ...)
// count only as whole words of the model text; other models match a row's camera model (column
// 5) or drone name (column 0) without regard to case, the first matching row winning. A model
// that nothing matches gives Name "UNKNOWN" with Camera = Model_in.
DRONE GetDroneFromModel(const std::string& Model_in);

namespace mx::photos
{

// The same look-up in an explicit table (header line first).
DRONE droneFromModel(const std::string& model, const std::vector<std::string>& table);

// The fields of one CSV line: commas separate, blanks belong to the fields, a field in double
// quotes may hold commas ("" inside stands for one quote).
std::vector<std::string> splitCsvLine(const std::string& line);

} // namespace mx::photos
