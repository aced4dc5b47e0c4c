#pragma once
// Photo metadata through the outside EXIF reader (exiftool). The reader runs from an argument
// vector and its listing is taken from its standard output, so nothing is written beside the
// photo and no text of a file name can change what is run.

#include <string>
#include <vector>

// The metadata of one image as the EXIF reader reports it. A new record (reader missing, run
// failed) holds the start values below.
struct EXIF
{
    int Orientation = 0; // numeric EXIF orientation code, 1 to 8; 0 when unknown
};

// The value of the tag named Tag in a reader listing ("Name : value" lines): names compare
// without regard to case and the longest value of several lines wins; with "..." in Tag and no
// exact match, the last line containing the text before "..." gives the value. Trimmed; empty
// when the listing has no such tag.
std::string GetExifTag(const std::vector<std::string>& TS, const std::string& Tag);

// The record of one reader listing.
EXIF GetExifFromTS(const std::vector<std::string>& TS);

// Runs the EXIF reader on the image FN and returns its record. With display the listing is also
// saved in KORVEL_T as the image's name with "_.TXT" and opened for the user. A missing reader
// or a failed run shows a notice and gives a new record.
EXIF AnalyzeExif(const std::string& FN, bool display);

namespace mx::photos
{

// The EXIF reader: "exiftool" in the executable's folder when it is there, else the first
// "exiftool" on PATH; empty when there is none.
std::string exifReaderPath(const std::string& executableFolder);

// Runs reader on image and fills listing with the lines it printed. False, with error set to a
// text for the user, when the reader could not run, failed or printed nothing.
bool readExifListing(const std::string& reader, const std::string& image, std::vector<std::string>& listing,
                     std::string& error);

} // namespace mx::photos
