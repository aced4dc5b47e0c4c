/*
 * Takes photo metadata from exiftool's text listing to an EXIF record, first with a hand-made
 * listing and then through whole AnalyzeExif calls. The listing tests need no outside program;
 * others write small JPEG files in a temporary home and run exiftool, or a shell script put in its
 * place. The display test works through the globals KORVEL_T and TScam and through the document
 * opener, so it sets them before the call and puts them back or empties them afterwards.
 */
#include "photos/Exif.h"

#include "photos/ExifReader.h"
#include "photos/PhotosState.h"
#include "shell/Startup.h"
#include "PhotoFixtures.h"

#include "platform/Process.h"
#include "shell/ShellState.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// A small JPEG written by Qt, tagged with an EXIF orientation by exiftool when orientation > 0.
std::string makePhoto(const test::TempHome& home, const std::string& relative, int orientation)
{
    test::qtApp();
    const std::string path = home.file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG")) << path;
    // Orientation 0 skips exiftool and leaves the JPEG as Qt wrote it. That gives the untagged
    // photo, which has to read back as orientation 0.
    if (orientation > 0)
    {
        // The "#" makes exiftool take the number itself instead of its printed text. Without
        // -overwrite_original it would keep a copy beside the photo, and the count of two files in
        // the orientation test would fail.
        const auto run = mx::platform::runProgram(
            "exiftool", {"-Orientation#=" + std::to_string(orientation), "-overwrite_original", path}, 60000);
        EXPECT_TRUE(run.finished && run.exitCode == 0) << run.error << run.output;
    }
    return path;
}

// One look-up and the value it must give. An empty value means that no line of the listing
// matches.
struct TagCase
{
    const char* tag;
    const char* value;
};

TEST(GetExifTag, ExactNameWithoutCaseLongestValueOrLoosePrefix)
{
    // "Camera Orientation NED Yaw" also holds the word Orientation and has a longer value than
    // "6", so a look-up by part of the name would answer 12.5. The date stands twice in different
    // case, the longer value first, so taking the last match would fail as well.
    const std::vector<std::string> listing = {
        "Make                            : DJI",
        "Orientation                     : 6",
        "Camera Orientation NED Yaw      : 12.5",
        "date/time original              : 2024:05:01 10:11:12",
        "Date/Time Original              : 2024:05:01",
        "Comment without colon",
        "Lens Info                       : 24mm f/2.8",
    };
    const TagCase cases[] = {
        {"Make", "DJI"},
        {"ORIENTATION", "6"},                          // names compare without case
        {"Date/Time Original", "2024:05:01 10:11:12"}, // the longest value, colons kept
        {"Camera Orientation NED...", "12.5"},         // loose look-up by the text before "..."
        {"Lens...", "24mm f/2.8"},
        {"GPS Latitude", ""},
        {"...", ""}, // an empty prefix matches nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(GetExifTag(listing, c.tag), c.value);
    }
    // The same listing turned into a record gives the number 6. An empty listing gives 0, which
    // stands for no orientation.
    EXPECT_EQ(GetExifFromTS(listing).Orientation, 6);
    EXPECT_EQ(GetExifFromTS({}).Orientation, 0);
}

TEST(AnalyzeExif, ReadsTheOrientationTaggedByExiftool)
{
    test::TempHome home;
    const std::string turned = makePhoto(home, "Flight 1/DJI_0002.JPG", 6);
    const std::string plain = makePhoto(home, "Flight 1/DJI_0003.jpg", 0);
    test::DialogScriptGuard noDialogs;

    EXPECT_EQ(AnalyzeExif(turned, false).Orientation, 6);
    EXPECT_EQ(AnalyzeExif(plain, false).Orientation, 0);
    // Nothing is left beside the photos.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.file("Flight 1")),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(AnalyzeExif, DisplayWritesTheListingToTheWorkFolderAndOpensIt)
{
    test::TempHome home;
    const std::string photo = test::writeTaggedPhoto(
        home.file("photo.jpeg"), {"-Orientation#=3", "-Model=M3E", "-XMP-drone-dji:AbsoluteAltitude=120.5"});
    TScam = mx::shell::droneCameraTable();
    // The old folder is put back before the first ASSERT, because a failed ASSERT leaves the test
    // at once and would skip the restoring.
    const std::string oldT = KORVEL_T;
    KORVEL_T = home.makeFolder("Korvel_/TMP");
    std::vector<std::string> opened;
    // The opener holds a reference to the local vector opened, so it has to be taken out again
    // before this test ends.
    mx::platform::setDocumentOpener(
        [&](const std::string& what)
        {
            opened.push_back(what);
            return true;
        });

    const EXIF exif = AnalyzeExif(photo, true);

    mx::platform::setDocumentOpener(nullptr);
    KORVEL_T = oldT;
    EXPECT_EQ(exif.Orientation, 3);
    // The report takes the photo's name without its extension plus "_.TXT": photo.jpeg becomes
    // photo_.TXT in the KORVEL_T folder.
    const std::string report = home.file("Korvel_/TMP/photo_.TXT");
    ASSERT_EQ(opened, std::vector<std::string>{report});
    const std::string text = test::readFile(report);
    EXPECT_NE(text.find("Orientation"), std::string::npos);
    // The report ends with the drone and the altitudes, their "***" in one column.
    EXPECT_NE(text.find("\nDrone name                 ***  : Mavic 3E\n"
                        "Original Absolute Altitude ***  : 120.50\n"
                        "Adjusted Absolute Altitude ***  : 120.50\n"
                        "Geoidal separation         ***  : 0.00\n"),
              std::string::npos)
        << text;
    TScam.clear();
    mx::photos::resetPhotosState();
}

TEST(AnalyzeExif, MissingPhotoGivesANoticeAndANewRecord)
{
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    // The expected message box is announced before the call, since it comes up while AnalyzeExif
    // runs.
    test::expectMessageBox("Could not be read by exiftool", test::kIdOk);
    EXPECT_EQ(AnalyzeExif(home.file("none.jpg"), false).Orientation, 0);
}

TEST(ExifReader, BesideTheExecutableBeforePath)
{
    test::TempHome home;
    const std::string folder = home.makeFolder("bin");
    // Where exiftool lies on PATH differs between computers, so only the file name is compared.
    const std::string onPath = mx::photos::exifReaderPath(folder); // nothing beside: PATH
    EXPECT_EQ(std::filesystem::path(onPath).filename(), "exiftool");

    const std::string beside = home.writeFile("bin/exiftool", "#!/bin/sh\necho 'Orientation : 8'\n");
    std::filesystem::permissions(beside, std::filesystem::perms::owner_all);
    EXPECT_EQ(mx::photos::exifReaderPath(folder), beside);

    // The reader's listing is what it prints; a photo is needed all the same.
    const std::string photo = home.writeFile("x.jpg", "not a jpeg");
    // The script ignores its arguments and x.jpg is no picture, so the 8 can only come from what
    // the script prints.
    std::vector<std::string> listing;
    std::string error;
    ASSERT_TRUE(mx::photos::readExifListing(beside, photo, listing, error)) << error;
    EXPECT_EQ(GetExifFromTS(listing).Orientation, 8);
    // The script would print its line for this path too. The failure therefore has to come from a
    // check of the photo, not from the reader's exit code.
    EXPECT_FALSE(mx::photos::readExifListing(beside, home.file("missing.jpg"), listing, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
