#include "platform/ImageFile.h"

#include "platform/LineReader.h"
#include "platform/TextUtil.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

bool startsWith(const std::string& head, const char* magic, std::size_t size, std::size_t at = 0)
{
    return head.size() >= at + size && std::memcmp(head.data() + at, magic, size) == 0;
}

// TGA has no signature: its header must name a known image type and pixel depth.
bool plausibleTgaHeader(const std::string& head)
{
    if (head.size() < 18)
        return false;
    const auto type = static_cast<unsigned char>(head[2]);
    const auto depth = static_cast<unsigned char>(head[16]);
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return knownType && knownDepth;
}

} // namespace

bool isPictureFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char buffer[32] = {};
    in.read(buffer, sizeof buffer);
    const std::string head(buffer, static_cast<std::size_t>(in.gcount()));
    if (startsWith(head, "\xFF\xD8\xFF", 3) || startsWith(head, "\x89PNG\r\n\x1A\n", 8) ||
        startsWith(head, "BM", 2) || startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6) ||
        startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4) || startsWith(head, "DDS ", 4) ||
        (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8)))
        return true;
    return endsWithNoCase(path, ".tga") && plausibleTgaHeader(head);
}

bool openForReading(QFile& file, const std::string& path)
{
    // A pipe or a device under a picture's name is refused, never waited on or read without end.
    std::string ignored;
    const int fd = openRegularDescriptor(path, ignored);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        return false;
    }
    return true;
}

QByteArray imageFormatOf(QFile& file, const std::string& path)
{
    if (file.isOpen())
    {
        const QByteArray byContent = QImageReader::imageFormat(&file);
        if (!byContent.isEmpty())
            return byContent;
    }
    const auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return {};
    return QByteArray::fromStdString(toLowerAscii(path.substr(dot + 1)));
}

int jpegScanCount(QIODevice& device, int stopAbove)
{
    const qint64 start = device.pos();
    char buffer[1 << 16];
    qint64 got = 0, at = 0;
    const auto next = [&](unsigned char& c)
    {
        if (at == got)
        {
            got = device.read(buffer, sizeof buffer);
            at = 0;
            if (got <= 0)
                return false;
        }
        c = static_cast<unsigned char>(buffer[at++]);
        return true;
    };
    unsigned char c = 0, m = 0;
    int scans = 0;
    if (!next(c) || c != 0xFF || !next(m) || m != 0xD8)
    {
        device.seek(start);
        return 0; // no JPEG
    }
    // Segments and entropy-coded data alike: a marker is 0xFF followed by a byte other than 0
    // (a stuffed 0xFF in the data), a restart marker or more 0xFF fill bytes. Segments are skipped
    // by their length, so a picture embedded in one (an EXIF thumbnail) is not counted.
    while (scans <= stopAbove && next(c))
    {
        if (c != 0xFF)
            continue;
        bool more = true;
        do
            more = next(m);
        while (more && m == 0xFF);
        if (!more)
            break;
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8))
            continue;
        if (m == 0xD9)
            break;
        unsigned char hi = 0, lo = 0;
        if (!next(hi) || !next(lo))
            break;
        if (m == 0xDA)
            ++scans;
        for (int left = (hi << 8 | lo) - 2; left > 0; --left)
            if (!next(c))
                break;
    }
    device.seek(start);
    return scans;
}

namespace
{

// What the segments of a JPEG before its first scan say about its decoding.
struct JpegFrame
{
    unsigned width = 0, height = 0;
    bool progressive = false;
    bool multiPass = false; // progressive, or a first scan that leaves out a component
    std::vector<JpegSampling> components;
};

// Reads the frame of the JPEG on device from its current place and puts the device back; a frame
// of no components for data that is no JPEG or whose header cannot be read.
JpegFrame readJpegFrame(QIODevice& device)
{
    const qint64 start = device.pos();
    const auto byte = [&device](unsigned& value)
    {
        char c = 0;
        if (!device.getChar(&c))
            return false;
        value = static_cast<unsigned char>(c);
        return true;
    };
    const auto word = [&byte](unsigned& value)
    {
        unsigned hi = 0, lo = 0;
        if (!byte(hi) || !byte(lo))
            return false;
        value = hi << 8 | lo;
        return true;
    };
    JpegFrame frame;
    unsigned c = 0, m = 0;
    if (byte(c) && c == 0xFF && byte(m) && m == 0xD8)
        while (byte(c))
        {
            if (c != 0xFF)
                break; // a segment must follow: the header is damaged
            do
                if (!byte(m))
                    m = 0xD9;
            while (m == 0xFF);
            if (m == 0xD9 || m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            {
                if (m == 0xD9)
                    break;
                continue;
            }
            unsigned length = 0;
            if (!word(length) || length < 2)
                break;
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            {
                unsigned precision = 0, count = 0;
                if (!byte(precision) || !word(frame.height) || !word(frame.width) || !byte(count))
                    break;
                frame.progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
                frame.components.clear();
                for (unsigned i = 0; i < count; ++i)
                {
                    unsigned id = 0, sampling = 0, table = 0;
                    if (!byte(id) || !byte(sampling) || !byte(table))
                        break;
                    frame.components.push_back({std::max(1u, sampling >> 4), std::max(1u, sampling & 0x0F)});
                }
                if (frame.components.size() != count)
                    frame.components.clear();
                continue;
            }
            if (m == 0xDA)
            {
                unsigned inScan = 0;
                frame.multiPass = byte(inScan) && (frame.progressive || inScan < frame.components.size());
                break;
            }
            if (length > 2 && device.skip(length - 2) != qint64(length - 2))
                break;
        }
    device.seek(start);
    return frame;
}

std::uint64_t coefficientBytesOf(const JpegFrame& frame)
{
    return frame.multiPass ? jpegCoefficientBytes(frame.width, frame.height, frame.components) : 0;
}

} // namespace

std::uint64_t jpegCoefficientBytes(std::uint64_t width, std::uint64_t height,
                                   std::span<const JpegSampling> components)
{
    if (components.empty() || width == 0 || height == 0)
        return 0;
    unsigned hMax = 1, vMax = 1;
    for (const JpegSampling& k : components)
        hMax = std::max(hMax, k.h), vMax = std::max(vMax, k.v);
    // As libjpeg sizes its arrays: the component's blocks, rounded up to whole units of its sampling.
    const auto blocks = [](std::uint64_t side, unsigned own, unsigned most)
    {
        const std::uint64_t b = (side * own + 8 * most - 1) / (8 * most);
        return (b + own - 1) / own * own;
    };
    std::uint64_t bytes = 0;
    for (const JpegSampling& k : components)
        bytes += blocks(width, k.h, hMax) * blocks(height, k.v, vMax) * 64 * 2;
    return bytes;
}

std::uint64_t jpegCoefficientBytes(QIODevice& device)
{
    return coefficientBytesOf(readJpegFrame(device));
}

std::string jpegCoefficientRefusal(unsigned width, unsigned height, bool progressive, std::uint64_t bytes)
{
    return format("a %sJPEG of %u x %u pixels%s, whose decoding would take %llu MB",
                  progressive ? "progressive " : "", width, height,
                  progressive ? "" : " with its colours in separate scans",
                  static_cast<unsigned long long>(bytes >> 20));
}

std::string jpegRefusal(QIODevice& device)
{
    if (jpegScanCount(device, kMaxJpegScans) > kMaxJpegScans)
        return format("a JPEG of more than %d scans, which would take minutes to decode", kMaxJpegScans);
    const JpegFrame frame = readJpegFrame(device);
    const std::uint64_t bytes = coefficientBytesOf(frame);
    if (bytes <= kMaxJpegCoefficientBytes)
        return {};
    return jpegCoefficientRefusal(frame.width, frame.height, frame.progressive, bytes);
}

namespace
{

// Opens path for a decode: a regular file, a JPEG of at most kMaxJpegScans scans whose
// coefficients take at most kMaxJpegCoefficientBytes.
bool openForDecoding(QFile& file, const std::string& path)
{
    return openForReading(file, path) && jpegScanCount(file, kMaxJpegScans) <= kMaxJpegScans &&
           jpegCoefficientBytes(file) <= kMaxJpegCoefficientBytes;
}

} // namespace

QImage readImageFile(const std::string& path, int maxSide_px, bool autoTransform)
{
    QFile file;
    if (!openForDecoding(file, path))
        return {};
    QImageReader reader(&file, imageFormatOf(file, path));
    reader.setAutoTransform(autoTransform);
    const QSize size = reader.size();
    if (maxSide_px > 0 && size.isValid() && (size.width() > maxSide_px || size.height() > maxSide_px))
        reader.setScaledSize(size.scaled(maxSide_px, maxSide_px, Qt::KeepAspectRatio));
    return reader.read();
}

QImage readImageFileAt(const std::string& path, const QSize& size)
{
    QFile file;
    if (!size.isValid() || !openForDecoding(file, path))
        return {};
    QImageReader reader(&file, imageFormatOf(file, path));
    reader.setScaledSize(size);
    return reader.read();
}

} // namespace mx::platform
