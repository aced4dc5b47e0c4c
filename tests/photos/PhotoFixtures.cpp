/*
 * Makes test inputs on disk with outside programs: Qt draws a JPEG that exiftool tags, and a grid
 * goes out as text that gdal_translate converts. The strings from droneTags are exiftool
 * arguments, ready to pass to writeTaggedPhoto. A program that fails is reported through EXPECT,
 * so the calling test is marked failed but runs on.
 */
#include "PhotoFixtures.h"

#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "support/QtApp.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace test
{

std::string writeTaggedPhoto(const std::string& path, const std::vector<std::string>& tags)
{
    qtApp();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG")) << path;
    if (!tags.empty())
    {
        std::vector<std::string> arguments = tags;
        // Without -overwrite_original exiftool would keep a second copy of the photo beside it.
        arguments.insert(arguments.end(), {"-overwrite_original", path});
        const auto run = mx::platform::runProgram("exiftool", arguments, 60000);
        EXPECT_TRUE(run.finished && run.exitCode == 0) << run.error << run.output;
    }
    return path;
}

std::vector<std::string> droneTags(double lat_deg, double lon_deg, double absoluteAltitude_m, double yaw_deg,
                                   double pitch_deg)
{
    using mx::platform::format;
    // The sign moves into the reference letter: -34.5 becomes 34.500000000 with S, and zero counts
    // as N or E.
    return {format("-GPSLatitude=%.9f", std::abs(lat_deg)),
            std::string("-GPSLatitudeRef=") + (lat_deg < 0 ? "S" : "N"),
            format("-GPSLongitude=%.9f", std::abs(lon_deg)),
            std::string("-GPSLongitudeRef=") + (lon_deg < 0 ? "W" : "E"),
            format("-XMP-drone-dji:AbsoluteAltitude=%.2f", absoluteAltitude_m),
            format("-XMP-drone-dji:GimbalYawDegree=%.2f", yaw_deg),
            format("-XMP-drone-dji:GimbalPitchDegree=%.2f", pitch_deg)};
}

void writeGeoTiff(const std::string& path, double west_deg, double south_deg, double cell_deg,
                  const std::vector<std::vector<double>>& rows, double noData)
{
    // The inner scope closes the stream, so the whole grid is on disk before gdal_translate reads
    // it.
    const std::string grid = path + ".asc";
    {
        std::ofstream out(grid);
        // The first row sets the column count: rows must not be empty and must have equal lengths.
        out << "ncols " << rows.front().size() << "\nnrows " << rows.size() << "\n"
            << mx::platform::format("xllcorner %.6f\nyllcorner %.6f\ncellsize %.6f\nNODATA_value %.3f\n",
                                    west_deg, south_deg, cell_deg, noData);
        for (const auto& row : rows)
        {
            for (double v : row)
                out << mx::platform::format("%.3f ", v);
            out << "\n";
        }
    }
    const auto run = mx::platform::runProgram(
        "gdal_translate", {"-q", "-of", "GTiff", "-a_srs", "EPSG:4326", grid, path}, 60000);
    EXPECT_TRUE(run.finished && run.exitCode == 0) << run.error << run.output;
    std::filesystem::remove(grid);
}

} // namespace test
