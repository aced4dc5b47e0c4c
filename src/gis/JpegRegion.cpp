#include "gis/JpegRegion.h"

#include "platform/JpegScanLimit.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace mx::gis
{

namespace
{

constexpr int kBatchRows = 16;  // rows asked of the codec per call
constexpr int kSkipBatch = 256; // rows skipped per call, so that a stop is noticed in time

struct ErrorRecord
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char damage[JMSG_LENGTH_MAX];
    bool pastScanLimit; // stopped by the scan limit: the file is sound, only too costly to decode
};

[[noreturn]] void onFatal(j_common_ptr cinfo)
{
    auto* record = reinterpret_cast<ErrorRecord*>(cinfo->err);
    record->pastScanLimit =
        cinfo->is_decompressor && mx::platform::pastJpegScanLimit(*reinterpret_cast<j_decompress_ptr>(cinfo));
    if (record->pastScanLimit)
        std::snprintf(record->message, sizeof record->message,
                      "more than %d scans, which would take minutes to decode", mx::platform::kMaxJpegScans);
    else
        (*cinfo->err->format_message)(cinfo, record->message);
    std::longjmp(record->jump, 1);
}

// Warnings mean damaged data the codec decodes around; the first one is kept for the user.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace output
    auto* record = reinterpret_cast<ErrorRecord*>(cinfo->err);
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA)
        return; // stray bytes between markers, which many cameras write: the picture is whole
    if (record->damage[0] == '\0')
        (*cinfo->err->format_message)(cinfo, record->damage);
}

// One decompression and its file, released however the decode ends.
struct Session
{
    jpeg_decompress_struct cinfo{};
    ErrorRecord err{};
    std::FILE* file = nullptr;
    bool created = false;
    jpeg_progress_mgr scanLimit{};

    Session()
    {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = onFatal;
        err.pub.emit_message = onMessage;
    }
    ~Session()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo); // never reports an error
        if (file)
            std::fclose(file);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Runs step, which must only call the codec and create no object with a destructor: a fatal
// codec error long-jumps back here, past the step's frames, and guarded returns false. Every
// codec call that can fail runs inside guarded, so no jump ever targets a finished frame.
template <typename Step> bool guarded(Session& s, Step&& step)
{
    if (setjmp(s.err.jump))
        return false;
    step();
    return true;
}

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

bool openFile(const std::string& path, Session& s, std::string& error)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
    {
        error =
            "The photo file " + quoted(path) + " does not exist. Check that the photo folder is in place.";
        return false;
    }
    if (!std::filesystem::is_regular_file(status))
    {
        error = "The photo " + quoted(path) + " is not a file.";
        return false;
    }
    s.file = std::fopen(path.c_str(), "rb");
    if (!s.file)
    {
        error = "The photo file " + quoted(path) + " cannot be opened (" + std::strerror(errno) +
                "). Check its access rights.";
        return false;
    }
    return true;
}

// A sound photo too costly to decode, what (a JPEG of ...), and the way out: copying it again
// changes nothing.
std::string refusedText(const std::string& path, const std::string& what)
{
    return "The photo file " + quoted(path) + " is not shown: it is " + what +
           ". Save it again as a baseline JPEG (for instance from a photo editor) to show it.";
}

// Why the codec stopped, for the user: a file past the scan limit is sound; otherwise the codec's
// text, or fallback when it gave none.
std::string damagedText(const std::string& path, const ErrorRecord& err, const char* fallback = "")
{
    if (err.pastScanLimit)
        return refusedText(path, std::string("a JPEG of ") + err.message);
    return "The photo file " + quoted(path) + " is damaged or is no JPEG picture (" +
           (err.message[0] ? err.message : fallback) + "). Copy the photo again from its source.";
}

bool startReading(Session& s, const std::string& path, std::string& error)
{
    if (!guarded(s,
                 [&]
                 {
                     jpeg_create_decompress(&s.cinfo);
                     s.created = true;
                     mx::platform::limitJpegScans(s.cinfo, s.scanLimit);
                     jpeg_stdio_src(&s.cinfo, s.file);
                     jpeg_read_header(&s.cinfo, TRUE);
                 }))
    {
        error = damagedText(path, s.err);
        return false;
    }
    if (s.cinfo.image_width == 0 || s.cinfo.image_height == 0)
    {
        error = damagedText(path, s.err, "no picture size");
        return false;
    }
    // A picture decoded in several passes has every coefficient held, whatever part of it is
    // decoded and at whatever scale: one that would take too much is refused before any is held.
    const std::uint64_t coefficients = mx::platform::jpegCoefficientBytes(s.cinfo);
    if (coefficients > mx::platform::kMaxJpegCoefficientBytes)
    {
        error = refusedText(
            path, mx::platform::jpegCoefficientRefusal(s.cinfo.image_width, s.cinfo.image_height,
                                                       s.cinfo.progressive_mode != 0, coefficients));
        return false;
    }
    return true;
}

// Adobe's CMYK JPEGs store the inks inverted; the product with black gives the RGB value.
void cmykRowToRgb32(const JSAMPLE* cmyk, int width, QRgb* out)
{
    for (int x = 0; x < width; ++x, cmyk += 4)
    {
        const int k = cmyk[3];
        out[x] = qRgb(cmyk[0] * k / 255, cmyk[1] * k / 255, cmyk[2] * k / 255);
    }
}

// Skips the rows above the region in batches, asking keepGoing in between. False when stopped.
bool skipRows(Session& s, int rows, const std::function<bool()>& keepGoing, bool& failed)
{
    while (rows > 0)
    {
        JDIMENSION skipped = 0;
        const auto batch = static_cast<JDIMENSION>(std::min(rows, kSkipBatch));
        if (!guarded(s, [&] { skipped = jpeg_skip_scanlines(&s.cinfo, batch); }) || skipped == 0)
        {
            failed = true;
            return false;
        }
        rows -= static_cast<int>(skipped);
        if (keepGoing && !keepGoing())
            return false;
    }
    return true;
}

// A region's decode, set up: the codec scaled and cropped to the region's columns.
struct RegionDecode
{
    JSAMPARRAY rows = nullptr; // the codec's row buffer, freed with the session
    int columnOffset = 0;      // where the region starts in a cropped row [px]
    bool cmyk = false;
};

bool startRegion(Session& s, const std::string& path, int scale8, const QRect& region, RegionDecode& decode,
                 std::string& error)
{
    if (!guarded(s,
                 [&]
                 {
                     s.cinfo.scale_num = static_cast<unsigned>(scale8);
                     s.cinfo.scale_denom = 8;
                     decode.cmyk =
                         s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
                     s.cinfo.out_color_space =
                         decode.cmyk ? JCS_CMYK : JCS_EXT_BGRX; // BGRX is RGB32's byte order
                     jpeg_start_decompress(&s.cinfo);
                 }))
    {
        error = damagedText(path, s.err);
        return false;
    }
    if (region.right() >= static_cast<int>(s.cinfo.output_width) ||
        region.bottom() >= static_cast<int>(s.cinfo.output_height))
    {
        error = "The part asked for lies outside the photo " + quoted(path) + ".";
        return false;
    }
    // The codec crops to whole blocks: cropX may move left and the width grow.
    JDIMENSION cropX = static_cast<JDIMENSION>(region.x()),
               cropWidth = static_cast<JDIMENSION>(region.width());
    if (!guarded(s,
                 [&]
                 {
                     if (cropWidth < s.cinfo.output_width)
                         jpeg_crop_scanline(&s.cinfo, &cropX, &cropWidth);
                     decode.rows = (*s.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.cinfo),
                                                                JPOOL_IMAGE, cropWidth * 4, kBatchRows);
                 }))
    {
        error = damagedText(path, s.err);
        return false;
    }
    decode.columnOffset = region.x() - static_cast<int>(cropX);
    return true;
}

// Reads the region's rows into sink. False when the sink stops (error empty) or the data end.
bool readRows(Session& s, const std::string& path, const QRect& region, const RegionDecode& decode,
              const JpegRowSink& sink, std::string& error)
{
    // CMYK rows are turned into RGB32 here; the codec gives the other kinds as RGB32 directly.
    std::vector<QRgb> converted(static_cast<std::size_t>(region.width()));
    int rowsDone = 0;
    while (rowsDone < region.height())
    {
        const auto batch = static_cast<JDIMENSION>(std::min(kBatchRows, region.height() - rowsDone));
        JDIMENSION got = 0;
        if (!guarded(s, [&] { got = jpeg_read_scanlines(&s.cinfo, decode.rows, batch); }) || got == 0)
        {
            error = damagedText(path, s.err, "rows missing");
            return false;
        }
        for (JDIMENSION i = 0; i < got; ++i, ++rowsDone)
        {
            const JSAMPLE* source = decode.rows[i] + decode.columnOffset * 4;
            const QRgb* pixels = reinterpret_cast<const QRgb*>(source);
            if (decode.cmyk)
            {
                cmykRowToRgb32(source, region.width(), converted.data());
                pixels = converted.data();
            }
            if (!sink(rowsDone, pixels))
                return false;
        }
    }
    return true;
}

} // namespace

int scaledJpegSide(int side, int scale8)
{
    return static_cast<int>((static_cast<long long>(side) * scale8 + 7) / 8);
}

bool readJpegHeader(const std::string& path, JpegHeader& header, std::string& error)
{
    Session s;
    if (!openFile(path, s, error) || !startReading(s, path, error))
        return false;
    header.width = static_cast<int>(s.cinfo.image_width);
    header.height = static_cast<int>(s.cinfo.image_height);
    header.components = s.cinfo.num_components;
    header.progressive = mx::platform::decodedInSeveralPasses(s.cinfo);
    return true;
}

bool decodeJpegRows(const std::string& path, int scale8, const QRect& region, const JpegRowSink& sink,
                    std::string& damage, std::string& error, const std::function<bool()>& keepGoing)
{
    damage.clear();
    error.clear();
    if (scale8 < 1 || scale8 > 8 || region.isEmpty() || region.x() < 0 || region.y() < 0)
    {
        error = "No part of the photo " + quoted(path) + " was asked for.";
        return false;
    }
    Session s;
    RegionDecode decode;
    if (!openFile(path, s, error) || !startReading(s, path, error) ||
        !startRegion(s, path, scale8, region, decode, error))
        return false;
    bool failed = false;
    if (!skipRows(s, region.y(), keepGoing, failed))
    {
        if (failed)
            error = damagedText(path, s.err, "rows missing");
        return false;
    }
    if (!readRows(s, path, region, decode, sink, error))
        return false;
    // Rows below the region are never decoded: the rest of the file is left unread.
    guarded(s,
            [&]
            {
                if (s.cinfo.output_scanline == s.cinfo.output_height)
                    jpeg_finish_decompress(&s.cinfo);
                else
                    jpeg_abort_decompress(&s.cinfo);
            });
    damage = s.err.damage;
    return true;
}

bool decodeJpegRegion(const std::string& path, int scale8, const QRect& region, QImage& image,
                      std::string& damage, std::string& error)
{
    image = QImage();
    QImage out(region.size(), QImage::Format_RGB32);
    if (out.isNull())
    {
        damage.clear();
        error = "There is not enough memory to decode the photo " + quoted(path) + ".";
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(region.width()) * sizeof(QRgb);
    const bool done = decodeJpegRows(
        path, scale8, region,
        [&](int row, const QRgb* pixels)
        {
            std::memcpy(out.scanLine(row), pixels, rowBytes);
            return true;
        },
        damage, error);
    if (done)
        image = std::move(out);
    return done;
}

} // namespace mx::gis
