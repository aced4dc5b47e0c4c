#pragma once
// Photo metadata through the outside EXIF reader (exiftool): the record of one image, built from
// the reader's listing ("Tag Name : value" lines), with the drone camera and the geoid
// correction of the absolute altitude. The reader runs from an argument vector and its listing
// is taken from its standard output, so nothing is written beside the photo and no text of a file
// name can change what is run.

#include "photos/DroneCameras.h"

#include <functional>
#include <string>
#include <vector>

// The metadata of one image as the EXIF reader reports it. Angles [deg], altitudes [m], focal
// lengths [mm]. A new record (reader missing, run failed) holds the start values below.
struct EXIF
{
    std::string Make, Model;
    std::string Date, Time; // of the shot, as the reader writes them ("2023:05:12", "10:22:33")
    std::string GPSDate, GPSTime, AltitudeRef, DewarpData, UserComment, SerialNumber;
    std::string DroneName;         // from the drone camera table; "UNKNOWN" when none matches
    std::string FocalLengthString; // the 35 mm focal length as written
    float D_fx = 0, D_fy = 0, D_cx = 0, D_cy = 0, D_k1 = 0, D_k2 = 0, D_p1 = 0, D_p2 = 0, D_k3 = 0;
    float D_pixelsize = 0;
    std::string TrackCreateDate, TrackDuration, Title, FileSize, ImageSize;
    std::string FilePath; // folder and file name of the image, "/" separated
    std::string FileModificationDateTime, FileCreationDateTime;
    float FocalLength = 0;
    float PixelSize = 0;
    float FocalLengthIn35mm = 0;
    float GPSDirection = 0;
    double GPSLat = 0; // [deg], south negative
    double GPSLon = 0; // [deg], west negative
    float ZMin = 0, ZMax = 0;
    int Width = 0, Height = 0; // [px]
    int GPSSatellites = 0;
    int Heading = 0; // flight heading, whole degrees 0 to 359
    int JPEGQualityEstimate = 0;
    int ProgressiveScans = 0;
    int Orientation = 0; // numeric EXIF orientation code, 1 to 8; 0 when unknown
    int BitsPerSample = 0;
    float Xres = 0, Yres = 0;
    float TiePointX = 0, TiePointY = 0;
    float exiftime = 0; // time of the shot [s after midnight]
    float VideoFrameRate = 0;
    float GPSAltitude = 0;
    float OriginalAbs = 0;      // absolute altitude as read, before the fixes
    float AbsoluteAltitude = 0; // after the fixes and the geoid correction
    // -9999 in these when the listing has no such value.
    float RelativeAltitude = -9999;
    float GimbalRoll = -9999, GimbalYaw = -9999, GimbalPitch = -9999;
    float FlightRoll = -9999, FlightYaw = -9999, FlightPitch = -9999;
    float ImageRotate = 0;
    int RtkFlag = -999; // RTK fix status; -999 without one, 50 when the vertical accuracy is below 1 m
};

// The value of the tag named Tag in a reader listing: names compare without regard to case and
// the longest value of several lines wins (the first of equally long ones); with "..." in Tag and
// no exact match, the last line containing the text before "..." gives the value. Trimmed; empty
// when the listing has no such tag.
std::string GetExifTag(const std::vector<std::string>& TS, const std::string& Tag);

// The record of one reader listing. Sets GlobalDRONE when the listing names a camera model and
// GlobalGeoidalSeparation to the separation applied (0 without a GPS position); a missing geoid
// raster is told once per run.
EXIF GetExifFromTS(const std::vector<std::string>& TS);

// Runs the EXIF reader on the image FN and returns its record. With display the listing and the
// four report lines are saved in KORVEL_T as the image's name with "_.TXT" and opened for the
// user. A missing reader or a failed run shows a notice and gives a new record.
EXIF AnalyzeExif(const std::string& FN, bool display);

namespace mx::photos
{

class GeoidRasters;

// What building a record found besides the record.
struct ExifFindings
{
    bool hasModel = false; // the listing names a camera model; drone is then its table row
    DRONE drone;
    float separation_m = 0;   // geoid separation subtracted from the absolute altitude
    std::string geoidProblem; // a geoid raster the position needed is missing or refused
};

// The record of one listing without touching any global: the drone table and the geoid rasters
// are given, what else was found goes to findings. Callable from worker threads.
EXIF exifFromListing(const std::vector<std::string>& listing, const std::vector<std::string>& droneTable,
                     GeoidRasters& geoid, ExifFindings& findings);

// The EXIF orientation of a photo as reader lists it (0 when the photo has no orientation tag),
// without a window, a message or a global touched, so a worker thread may ask it; -1 when the
// reader cannot run or lists nothing. stop (may be empty) is asked while the reader runs.
int photoOrientation(const std::string& reader, const std::string& photo,
                     const std::function<bool()>& stop = {});

// The four lines that follow the listing in the report of AnalyzeExif.
std::vector<std::string> exifReportLines(const EXIF& exif, float geoidSeparation_m);

} // namespace mx::photos
