#pragma once
// Runs of the outside EXIF reader (exiftool): on one image, or once over a folder of photos. The
// reader runs from an argument vector with a time limit and its listings are read from its
// standard output; it writes nothing anywhere.

#include <functional>
#include <string>
#include <vector>

namespace mx::photos
{

// The EXIF reader: "exiftool" in the executable's folder when it is there, else the first
// "exiftool" on PATH; empty when there is none.
std::string exifReaderPath(const std::string& executableFolder);

// Runs reader on image and fills listing with the lines it printed. False, with error set to a
// text for the user, when the reader could not run, failed or printed nothing, or when stop
// (asked while it runs; may be empty) said true.
bool readExifListing(const std::string& reader, const std::string& image, std::vector<std::string>& listing,
                     std::string& error, const std::function<bool()>& stop = {});

// One photo's listing from a folder run.
struct PhotoListing
{
    std::string path; // the photo as the reader named it
    std::vector<std::string> lines;
};

// Runs reader once over folder and its sub-folders (linked folders not entered) for the "*.jpg"
// photos (any case) and returns
// one listing per photo it read. False, with error set, when the reader could not run, was
// stopped (after its time limit, or by stop, which may be empty), or failed without reading
// any photo.
bool readFolderListings(const std::string& reader, const std::string& folder, int photoCount,
                        std::vector<PhotoListing>& listings, std::string& error,
                        const std::function<bool()>& stop = {});

// Splits the reader's output over several files into one listing per file: each begins at a
// "======== path" line; output without such lines is the listing of the one file read, whose
// path is its "Directory" and "File Name" tags.
std::vector<PhotoListing> splitListings(const std::string& output);

} // namespace mx::photos
