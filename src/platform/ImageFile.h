#pragma once
// Picture files by their content, and paths kept as the bytes the file system holds.

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <cstdint>
#include <span>
#include <string>

namespace mx::platform
{

// The most scans a JPEG is decoded with. Progressive pictures are made of about ten; thousands of
// scans in a small file make a decoder work for minutes on nothing (every scan passes over the
// whole picture), so such a file is refused, as libjpeg-turbo's own tools do.
constexpr int kMaxJpegScans = 100;

// The number of scans of the JPEG on device from its current place, counting stopped once it
// passes stopAbove; 0 for data that is no JPEG. The device is put back where it was.
int jpegScanCount(QIODevice& device, int stopAbove = kMaxJpegScans);

// The memory libjpeg takes for the coefficients of a JPEG it cannot decode in one pass (a
// progressive picture, or one whose first scan leaves out a component): 2 bytes for each of the
// 64 coefficients of every 8 x 8 block of every component at the component's own sampling, held
// for the whole picture whatever size it is decoded to. The bytes for the JPEG on device from its
// current place (put back afterwards); 0 for a JPEG decoded in one pass and for data that is no
// JPEG or whose frame header cannot be read. Only the segments before the first scan are read.
std::uint64_t jpegCoefficientBytes(QIODevice& device);
// The most coefficient memory a JPEG is decoded with: a progressive 16384 x 16384 picture in the
// usual 4:2:0 sampling takes 805 MB, so real pictures fit; a small file declaring a huge
// progressive picture (6 GB for 31622 x 31622) is refused before anything is decoded.
constexpr std::uint64_t kMaxJpegCoefficientBytes = std::uint64_t(1) << 30;

// The sampling factors of one component of a JPEG frame.
struct JpegSampling
{
    unsigned h = 1, v = 1;
};
// The count behind jpegCoefficientBytes(device), for a decoder that has read the frame itself
// (platform/JpegScanLimit.h): the bytes of a width x height picture decoded in several passes
// whose components are sampled as given.
std::uint64_t jpegCoefficientBytes(std::uint64_t width, std::uint64_t height,
                                   std::span<const JpegSampling> components);

// What a JPEG too costly to decode is, for a message that names the file before it: "a JPEG of
// more than 100 scans, which would take minutes to decode", or "a progressive JPEG of 31622 x
// 31622 pixels, whose decoding would take 5722 MB". For the JPEG on device from its current place
// (put back afterwards); empty for one decoded within kMaxJpegScans and kMaxJpegCoefficientBytes
// and for data that is no JPEG.
std::string jpegRefusal(QIODevice& device);
// The second of those texts: a width x height picture whose coefficients take bytes, progressive
// or sequential with its components in separate scans.
std::string jpegCoefficientRefusal(unsigned width, unsigned height, bool progressive, std::uint64_t bytes);

// Opens the file at path for reading into file, its name taken as the bytes the file system holds
// (a QString name would turn bytes that are not UTF-8 into replacement characters and miss the
// file). False when it cannot be opened or is no regular file (a pipe or a device is never waited
// on).
bool openForReading(QFile& file, const std::string& path);
// The image format of an open file: told by its content, else by path's extension ("jpg"); the
// content wins when the two differ, as for a PNG picture named ".jpg".
QByteArray imageFormatOf(QFile& file, const std::string& path);

// Decodes the picture file at path, its name taken as the bytes the file system holds (a folder
// name that is not valid UTF-8 included). A picture larger than maxSide_px (when above 0) is
// scaled down to fit; autoTransform applies the picture's own orientation. A null image when
// the file cannot be read or decoded, is a JPEG of more than kMaxJpegScans scans, or one whose
// coefficients would take more than kMaxJpegCoefficientBytes.
QImage readImageFile(const std::string& path, int maxSide_px = 0, bool autoTransform = false);
// Decodes the picture file at path straight to size (aspect not kept). A JPEG is scaled while it
// is decoded, so a picture that declares a huge size never takes that size in memory. A null
// image on the same grounds as readImageFile.
QImage readImageFileAt(const std::string& path, const QSize& size);

// True when the file starts like a picture the program reads (JPEG, PNG, BMP, GIF, TIFF, WebP,
// DDS, or a TGA with a plausible header); false for any other file or one that cannot be read.
bool isPictureFile(const std::string& path);

} // namespace mx::platform
