// JPEG coding through libjpeg (6.2 interface of libjpeg-turbo). Samples pass in the rows'
// own Blue, Green, Red order through turbo's BGR colour space; the floating-point DCT is set
// explicitly because turbo's default is the integer one.
//
// libjpeg reports fatal errors through error_exit, which long-jumps back to the session
// function. Those functions keep only plain C data in their frame, and the stream callbacks
// hold no C++ object while they can raise an error, so no destructor is ever skipped.
#include "imaging/Dib.h"
#include "imaging/detail/DibLayout.h"
#include "platform/AtomicWrite.h"
#include "platform/ImageFile.h"
#include "platform/JpegScanLimit.h"

#include <QFile>
#include <QIODevice>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

using namespace mx::imaging::detail;

namespace
{

// Size of one read from the device; the buffer in StreamSource and the read in sourceFill both
// depend on it.
constexpr size_t kBlock = 4096;

// libjpeg only knows the jpeg_error_mgr pointer, and the callbacks cast it back to this record, so
// pub has to stay the first member.
struct ErrorRecord
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp branch of the
// running session, which destroys the codec object, so nothing is released here.
extern "C" void jpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorRecord*>(cinfo->err)->jump, 1);
}
// Warnings are ignored except those saying picture data was lost (the rest of the image would
// come out grey or black): those fail the decode like an error.
extern "C" void emitMessage(j_common_ptr cinfo, int msg_level)
{
    // libjpeg passes a negative level for warnings and zero or more for trace messages. The three
    // codes mean that the entropy data ended early, that the file ended early, or that a restart
    // marker had to be searched for.
    const int code = cinfo->err->msg_code;
    if (msg_level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_MUST_RESYNC))
        std::longjmp(reinterpret_cast<ErrorRecord*>(cinfo->err)->jump, 1);
}
// Stands in for libjpeg's default, which prints to stderr.
extern "C" void outputMessage(j_common_ptr) {}
// Nothing shows the text, but a terminated empty string keeps the buffer valid for whoever asks
// for it.
extern "C" void formatMessage(j_common_ptr, char* buffer)
{
    buffer[0] = '\0';
}
// libjpeg calls this when it starts on a new image, so that a message code from earlier work is
// not taken for a current one.
extern "C" void resetErrorMgr(j_common_ptr cinfo)
{
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

// Used instead of jpeg_std_error, so each callback has to be filled in here. The jump buffer is
// still unset on return: the caller must run setjmp before its first codec call, since even
// creating the codec object can raise an error.
jpeg_error_mgr* initError(ErrorRecord& err)
{
    std::memset(&err.pub, 0, sizeof err.pub);
    err.pub.error_exit = jpegError;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputMessage;
    err.pub.format_message = formatMessage;
    err.pub.reset_error_mgr = resetErrorMgr;
    return &err.pub;
}

// Source manager reading a QIODevice in 4096-byte blocks.
struct StreamSource
{
    // First member for the same reason as in ErrorRecord: the callbacks cast cinfo->src back to
    // StreamSource.
    jpeg_source_mgr pub;
    QIODevice* device;
    // Set once a block has arrived; it tells an empty input from one that breaks off.
    bool started;
    JOCTET buffer[kBlock];
};

// Called by libjpeg while it reads the header, before the first request for data.
extern "C" void sourceInit(j_decompress_ptr cinfo)
{
    reinterpret_cast<StreamSource*>(cinfo->src)->started = false;
}

// Called when the buffer has run dry. It either delivers at least one byte or raises an error, so
// the decoder is never suspended and the read loops need not handle a call that yields no row.
extern "C" boolean sourceFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    // A short read is fine, because bytes_in_buffer takes the count really received. A result of
    // zero (end of data) and a negative one (device error) are treated alike.
    const qint64 got = src->device->read(reinterpret_cast<char*>(src->buffer), qint64(kBlock));
    if (got <= 0)
    {
        // Empty input, and data that ends before the picture does, are failures: a cut file
        // must not come out as an image with blank rows.
        if (!src->started)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
    src->started = true;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

// Skips segments the decoder does not want. With 1000 bytes buffered and a count of 5000, the
// first turn drops the 1000, the refill brings up to 4096, and the second turn steps over the
// remaining 4000. A count of zero or less does nothing.
extern "C" void sourceSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    while (count > 0)
    {
        if (count <= long(src->pub.bytes_in_buffer))
        {
            src->pub.next_input_byte += count;
            src->pub.bytes_in_buffer -= size_t(count);
            return;
        }
        // The refill overwrites both the read pointer and the byte count, so the bytes left over
        // need only be subtracted here. If the data end inside the skipped part, sourceFill raises
        // the error.
        count -= long(src->pub.bytes_in_buffer);
        sourceFill(cinfo);
    }
}

// Nothing is held that needs releasing. Bytes read ahead are not handed back, so after a
// successful decode the device stands where the last block ended, which may be beyond the picture.
extern "C" void sourceTerm(j_decompress_ptr) {}

// Call it after jpeg_create_decompress, which clears the structure. src must outlive the codec
// object, because only its address is stored.
void attachSource(j_decompress_ptr cinfo, StreamSource& src, QIODevice* device)
{
    src.pub.init_source = sourceInit;
    src.pub.fill_input_buffer = sourceFill;
    src.pub.skip_input_data = sourceSkip;
    // The stock routine warns with JWRN_MUST_RESYNC when a restart marker is wrong, and
    // emitMessage turns that warning into a failed decode.
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = sourceTerm;
    // An empty buffer makes the first request for data go to sourceFill.
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    src.device = device;
    src.started = false;
    cinfo->src = &src.pub;
}

// Destination manager collecting the encoding in a malloc'd block.
struct MemoryDestination
{
    jpeg_destination_mgr pub;
    // Owned by whoever created the structure, not by the codec, so it can still be freed after an
    // error has jumped out of the encoder.
    unsigned char* data;
    // size is only meaningful once destinationTerm has run; capacity is the allocated length.
    size_t size, capacity;
};

// Grows the block from 0 to 65536 bytes, then 131072 and so on. If realloc fails, the old block
// stays valid and owned by dest. The block may move, so the callers have to set next_output_byte
// again afterwards.
bool growDestination(MemoryDestination* dest)
{
    const size_t capacity = dest->capacity ? dest->capacity * 2 : 64 * 1024;
    auto* data = static_cast<unsigned char*>(std::realloc(dest->data, capacity));
    if (!data)
        return false;
    dest->data = data;
    dest->capacity = capacity;
    return true;
}

// Called from jpeg_start_compress. A block already present is written over from its start.
extern "C" void destinationInit(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (!dest->data && !growDestination(dest))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

// Called when the block is full. The whole old capacity counts as written, whatever the counters
// in pub say, because libjpeg does not keep them up to date at this point. Growing from 65536 to
// 131072 bytes, writing goes on at offset 65536 with 65536 bytes free.
extern "C" boolean destinationEmpty(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const size_t used = dest->capacity;
    if (!growDestination(dest))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->data + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
}

// Called from jpeg_finish_compress. With a capacity of 131072 and 31072 bytes free, size becomes
// 100000.
extern "C" void destinationTerm(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

// DecodeJpeg reports anything but kDecodeOk as false; the other values decide whether the stream
// position is put back.
enum DecodeResult
{
    kDecodeOk = 0,
    kDecodeFailed = 1,      // codec or stream failure: stream position restored
    kDecodeUnsupported = 2, // colour space the image cannot hold
    // Also returned for an output width or height beyond INT32_MAX and when NewFromHeader fails.
    kDecodeNoMemory = 3,
    kDecodeRefused = 4, // coefficients past the limit, refused before decoding: position restored
};

// Carries the arguments and the scratch block of one decode across the jump: whatever the session
// stores here can still be read by DecodeJpeg after an error.
struct DecodeJob
{
    TDibImage* image;
    QIODevice* device;
    bool eightBit, region;
    // Read only when region is set. The first four are in source pixels, the last two give the
    // size of the result.
    uint32_t left, top, width, height, outWidth, outHeight;
    uint8_t* work; // region rows when rescaling; released by the caller
};

// row and dest belong to EncodeJpegToMemory, which frees them whether the encoder returned
// normally or jumped.
struct EncodeJob
{
    TDibImage* image;
    int quality;
    bool grayscale;
    TRGB* row;
    MemoryDestination* dest;
};

// Probes the header only; the caller restores the stream position.
int probeJpeg(QIODevice* device, int32_t* width, int32_t* height)
{
    ErrorRecord err;
    jpeg_decompress_struct cinfo;
    StreamSource src;
    cinfo.err = initError(err);
    // setjmp returns 0 when the jump is being set up and 1 when jpegError or emitMessage comes
    // back here.
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    attachSource(&cinfo, src, device);
    // TRUE makes a stream that holds only tables and no picture an error.
    jpeg_read_header(&cinfo, TRUE);
    *width = int32_t(cinfo.image_width);
    *height = int32_t(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return 1;
}

} // namespace

// Works through local copies, so the caller's variables change only on success. The position is
// put back in both cases, and a decode can follow on the same stream.
bool GetJpegWidthHeightFromStream(QIODevice& Stream, int32_t& TheWidth, int32_t& TheHeight)
{
    const qint64 start = Stream.pos();
    int32_t width = 0, height = 0;
    const bool ok = probeJpeg(&Stream, &width, &height) != 0;
    Stream.seek(start);
    if (ok)
    {
        TheWidth = width;
        TheHeight = height;
    }
    return ok;
}

// The size is not touched if the file cannot be opened; QFile closes the file on return.
bool GetJpegWidthHeightFromFile(const std::string& FileName, int32_t& TheWidth, int32_t& TheHeight)
{
    QFile file;
    return mx::platform::openForReading(file, FileName) &&
           GetJpegWidthHeightFromStream(file, TheWidth, TheHeight);
}

namespace
{

// Output colour space and depth for the source colour space (and the 8-bit wish): 8, 24 or
// 32 bits, or 0 when the image cannot hold the picture. Sets the codec's output parameters.
uint32_t chooseOutput(j_decompress_ptr cinfo, const DecodeJob* job)
{
    // jpeg_color_space is known only after jpeg_read_header, and the output parameters set here
    // are read by jpeg_start_decompress, so this function has to run between the two.
    const J_COLOR_SPACE source = cinfo->jpeg_color_space;
    const bool grey = source == JCS_GRAYSCALE;
    const bool colour = source == JCS_RGB || source == JCS_YCbCr;
    const bool cmyk = source == JCS_CMYK || source == JCS_YCCK;
    // The region decoder holds only grey and RGB rows.
    if ((!grey && !colour && !cmyk) || (job->region && cmyk))
        return 0;
    // In a region the 8-bit wish means grey samples; for a whole colour picture it means indices
    // into the wash palette, set up further down.
    if (grey || (job->region && job->eightBit))
    {
        cinfo->out_color_space = JCS_GRAYSCALE;
        return 8;
    }
    // The 8-bit wish has no effect on CMYK: such a picture yields 32 bits.
    if (cmyk)
    {
        cinfo->out_color_space = JCS_CMYK;
        return 32;
    }
    cinfo->out_color_space = JCS_EXT_BGR;
    if (!job->eightBit)
        return 24;
    // With a colour map supplied, libjpeg maps to those colours instead of computing its own.
    // jpeg_read_header resets the map, so it must be set after that call.
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = 256;
    // The wash palette as the codec's external colour map, in output component order.
    cinfo->colormap = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, 256, 3);
    const auto& palette = washPalette();
    for (int i = 0; i < 256; ++i)
    {
        // The lowest byte goes to component 0, which is blue in the BGR output. An entry
        // 0x00FF8040 gives 0x40, 0x80 and 0xFF for components 0, 1 and 2.
        cinfo->colormap[0][i] = JSAMPLE(palette[size_t(i)] & 0xFF);
        cinfo->colormap[1][i] = JSAMPLE((palette[size_t(i)] >> 8) & 0xFF);
        cinfo->colormap[2][i] = JSAMPLE((palette[size_t(i)] >> 16) & 0xFF);
    }
    cinfo->actual_number_of_colors = 256;
    return 8;
}

// Inverted (Adobe) CMYK as the codec delivers it, to Blue, Green, Red, 255, in place.
void convertCmykRow(uint8_t* row, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x)
    {
        uint8_t* p = row + 4 * x;
        // All four samples are read before the first is overwritten, since source and result share
        // the bytes.
        const uint32_t c = p[0], m = p[1], yellow = p[2], k = p[3];
        // Inverted samples are 255 where there is no ink, so multiplying by k darkens. With c 255,
        // m 128, yellow 0 and k 200 the pixel becomes blue 0, green 100 and red 200.
        p[0] = uint8_t(yellow * k / 255);
        p[1] = uint8_t(m * k / 255);
        p[2] = uint8_t(c * k / 255);
        p[3] = 255;
    }
}

// Decodes every row straight into the image's rows, top first. Called inside the codec's
// jump frame: plain data only.
void readWholeRows(j_decompress_ptr cinfo, TDibImage* image, bool cmyk)
{
    bool stopped = false;
    // output_scanline is the codec's own count. One row is asked for per turn and the source never
    // suspends, so y keeps step with it.
    for (uint32_t y = 0; cinfo->output_scanline < cinfo->output_height; ++y)
    {
        JSAMPROW row = image->GetScanline(int32_t(y));
        jpeg_read_scanlines(cinfo, &row, 1);
        if (cmyk)
            convertCmykRow(row, cinfo->output_width);
        if (image->OnProgress() &&
            !image->OnProgress()(image, int32_t(cinfo->output_scanline), int32_t(cinfo->output_height)))
        {
            stopped = true;
            break;
        }
    }
    // jpeg_finish_decompress raises an error while rows are still unread, so a stop by the
    // progress handler goes through abort. The decode then still counts as successful, with the
    // rows read so far.
    if (stopped)
        jpeg_abort_decompress(cinfo);
    else
        jpeg_finish_decompress(cinfo);
}

// Reads rows down to the region's last one and copies the region's columns out, into the
// image's rows or (when rescaling) into job->work, then rescales by nearest neighbour.
int readRegionRows(j_decompress_ptr cinfo, TDibImage* image, DecodeJob* job, uint32_t regionWidth,
                   uint32_t regionHeight, uint32_t bits)
{
    const uint32_t bytesPerPixel = bits / 8, outWidth = job->outWidth, outHeight = job->outHeight;
    const uint64_t regionStride = rowBytes(regionWidth, bits);
    // Without a change of size the rows go straight into the image and no scratch block is needed.
    const bool rescale = regionWidth != outWidth || regionHeight != outHeight;
    if (rescale)
    {
        // Scratch blocks of 2 GiB or more are refused. The pointer goes into the job, not a local
        // variable, so that DecodeJpeg can free it even if a later row raises an error.
        if (regionStride * regionHeight >= 0x80000000ull ||
            !(job->work = static_cast<uint8_t*>(GetMemWin(regionStride * regionHeight))))
            return kDecodeNoMemory;
    }
    // The codec delivers full rows, so the buffer spans the whole picture and the region's columns
    // are cut out of it. It comes from the image pool and goes away with the codec's image.
    JSAMPARRAY line = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  cinfo->output_width * bytesPerPixel, 1);
    const uint32_t lastRow = job->top + regionHeight;
    // Rows above the region must be decoded as well, since the coding is sequential. With top 100
    // and a height of 50, rows 0 to 149 are read and 100 to 149 are kept.
    while (cinfo->output_scanline < lastRow)
    {
        const uint32_t y = cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, line, 1);
        if (y >= job->top)
        {
            uint8_t* target = rescale ? job->work + regionStride * (y - job->top)
                                      : image->GetScanline(int32_t(y - job->top));
            std::memcpy(target, line[0] + size_t(job->left) * bytesPerPixel,
                        size_t(regionWidth) * bytesPerPixel);
        }
        if (image->OnProgress() &&
            !image->OnProgress()(image, int32_t(cinfo->output_scanline), int32_t(lastRow)))
            break;
    }
    // The rest of the stream is never read, so libjpeg's end-of-image check is skipped.
    jpeg_abort_decompress(cinfo);
    if (rescale)
    {
        const double xRatio = double(regionWidth) / outWidth, yRatio = double(regionHeight) / outHeight;
        for (uint32_t i = 0; i < outHeight; ++i)
        {
            // Truncation picks the source row. Taking 100 rows down to 40 gives a ratio of 2.5, so
            // target row 1 reads source row 2 and the last one, 39, reads row 97, still inside the
            // block.
            const uint8_t* s = job->work + regionStride * uint64_t(i * yRatio);
            uint8_t* d = image->GetScanline(int32_t(i));
            for (uint32_t j = 0; j < outWidth; ++j)
                std::memcpy(d + size_t(j) * bytesPerPixel, s + size_t(uint64_t(j * xRatio)) * bytesPerPixel,
                            bytesPerPixel);
        }
    }
    return kDecodeOk;
}

} // namespace

// The job comes as an untyped pointer because DecodeJob is local to this source. Returns a
// DecodeResult. After a jump only cinfo may be touched here, as other locals changed since setjmp
// may have lost their values.
int TDibImage::RunJpegDecode(void* jobPointer)
{
    DecodeJob* const job = static_cast<DecodeJob*>(jobPointer);
    TDibImage* const image = job->image;
    ErrorRecord err;
    jpeg_decompress_struct cinfo;
    StreamSource src;
    jpeg_progress_mgr scanLimit;
    cinfo.err = initError(err);
    if (setjmp(err.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return kDecodeFailed;
    }
    // Clears the structure except for err, so whatever else is set in cinfo has to follow it.
    jpeg_create_decompress(&cinfo);
    mx::platform::limitJpegScans(cinfo, scanLimit);
    attachSource(&cinfo, src, job->device);
    jpeg_read_header(&cinfo, TRUE);
    // A picture decoded in several passes has all its coefficients held, whatever part of it is
    // wanted: a small file declaring a huge one is refused before anything is held.
    if (mx::platform::jpegCoefficientBytes(cinfo) > mx::platform::kMaxJpegCoefficientBytes)
    {
        jpeg_destroy_decompress(&cinfo);
        return kDecodeRefused;
    }
    // jpeg_read_header fills in defaults, so these settings come after it. A scale of 1/1 keeps
    // the output size equal to image_width by image_height, which the sizes below rely on.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.do_block_smoothing = TRUE;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    // Dithering takes effect only where chooseOutput has switched on the colour map.
    cinfo.dither_mode = JDITHER_FS;
    cinfo.two_pass_quantize = TRUE;
    const uint32_t bits = chooseOutput(&cinfo, job);
    const uint32_t imageWidth = cinfo.image_width, imageHeight = cinfo.image_height;
    uint32_t regionWidth = imageWidth, regionHeight = imageHeight, outWidth = imageWidth,
             outHeight = imageHeight;
    if (job->region && bits != 0)
    {
        // A region that starts outside the picture is a failure, so the stream position is
        // restored.
        if (job->left >= imageWidth || job->top >= imageHeight)
        {
            jpeg_destroy_decompress(&cinfo);
            return kDecodeFailed;
        }
        regionWidth = job->left + job->width > imageWidth ? imageWidth - job->left : job->width;
        regionHeight = job->top + job->height > imageHeight ? imageHeight - job->top : job->height;
        // The output size stays as requested even if the region was clipped; the smaller region is
        // then stretched to fill it.
        outWidth = job->outWidth;
        outHeight = job->outHeight;
    }
    // The header fields are signed 32-bit numbers. An unsupported colour space takes precedence
    // over a size that is too large.
    if (bits == 0 || outWidth > uint32_t(INT32_MAX) || outHeight > uint32_t(INT32_MAX))
    {
        jpeg_destroy_decompress(&cinfo);
        return bits == 0 ? kDecodeUnsupported : kDecodeNoMemory;
    }
    jpeg_start_decompress(&cinfo);

    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = int32_t(outWidth);
    // A positive height means bottom-up storage. The row readers write through GetScanline and do
    // not depend on it.
    h.biHeight = int32_t(outHeight);
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bits);
    h.biCompression = BI_RGB;
    if (!image->NewFromHeader(h, bits == 8 ? 256 : 0, 0))
    {
        jpeg_destroy_decompress(&cinfo);
        return kDecodeNoMemory;
    }
    image->fInfoHeader->biSizeImage = uint32_t(image->fBitsSize);
    // Both 8-bit cases look alike in bits; the output colour space tells samples that are grey
    // levels from samples that are palette indices.
    if (bits == 8 && cinfo.out_color_space == JCS_GRAYSCALE)
        for (uint32_t i = 0; i < 256; ++i)
            image->fPColorTable[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    else if (bits == 8)
        image->GetColorTableWashPalette();

    int result = kDecodeOk;
    // In the other branch, 32 bits identifies CMYK, the one case for which chooseOutput returns
    // that depth.
    if (job->region)
        result = readRegionRows(&cinfo, image, job, regionWidth, regionHeight, bits);
    else
        readWholeRows(&cinfo, image, bits == 32);
    jpeg_destroy_decompress(&cinfo);
    return result;
}

// Common path of the decoders. The old picture is given up first, so any failure leaves the image
// empty.
bool TDibImage::DecodeJpeg(QIODevice& Stream, bool DecodeEightBitImage, bool region, uint32_t Left,
                           uint32_t Top, uint32_t Width, uint32_t Height, uint32_t OutWidth,
                           uint32_t OutHeight)
{
    int result = kDecodeFailed;
    {
        // The inner block ends this object's life before Changed is called.
        HandlerAside aside(*this);
        FreeDib();
        const qint64 start = Stream.pos();
        DecodeJob job{this,   &Stream,  DecodeEightBitImage, region, Left, Top, Width,
                      Height, OutWidth, OutHeight,           nullptr};
        result = RunJpegDecode(&job);
        // The session may have ended by a jump at any row, so the scratch block is released here,
        // whatever the result.
        FreeMemWin(job.work);
        if (result != kDecodeOk)
            FreeDib();
        // After an unsupported colour space or a lack of memory the stream stays where reading
        // stopped.
        if (result == kDecodeFailed || result == kDecodeRefused)
            Stream.seek(start);
    }
    Changed();
    return result == kDecodeOk;
}

// The zeros are placeholders: with region false the whole picture is decoded at its own size.
bool TDibImage::DecodeJpegFromStream(QIODevice& Stream, bool DecodeEightBitImage)
{
    return DecodeJpeg(Stream, DecodeEightBitImage, false, 0, 0, 0, 0, 0, 0);
}

// A file that cannot be opened empties the image, just as a failed decode does.
bool TDibImage::DecodeJpegFromFile(const std::string& FileName, bool DecodeEightBitImage)
{
    QFile file;
    if (!mx::platform::openForReading(file, FileName))
    {
        FreeDib();
        return false;
    }
    return DecodeJpegFromStream(file, DecodeEightBitImage);
}

bool TDibImage::DecodePartialJpegFromStream(QIODevice& Stream, bool DecodeEightBitImage, uint32_t Left,
                                            uint32_t Top, uint32_t Width, uint32_t Height, uint32_t OutWidth,
                                            uint32_t OutHeight)
{
    // Checked before DecodeJpeg frees anything, so a bad request leaves the present picture alone.
    // The output size also serves as a divisor when rescaling.
    if (Width == 0 || Height == 0 || OutWidth == 0 || OutHeight == 0)
        return false;
    return DecodeJpeg(Stream, DecodeEightBitImage, true, Left, Top, Width, Height, OutWidth, OutHeight);
}

bool TDibImage::DecodePartialJpegFromFile(const std::string& FileName, bool DecodeEightBitImage,
                                          uint32_t Left, uint32_t Top, uint32_t Width, uint32_t Height,
                                          uint32_t OutWidth, uint32_t OutHeight)
{
    // Repeated here so that a zero size is turned down before a failed open could empty the image.
    if (Width == 0 || Height == 0 || OutWidth == 0 || OutHeight == 0)
        return false;
    QFile file;
    if (!mx::platform::openForReading(file, FileName))
    {
        FreeDib();
        return false;
    }
    return DecodePartialJpegFromStream(file, DecodeEightBitImage, Left, Top, Width, Height, OutWidth,
                                       OutHeight);
}

// Returns 1 on success and 0 after any codec error. The output stays in job->dest, where the
// caller collects or frees it.
int TDibImage::RunJpegEncode(void* jobPointer)
{
    EncodeJob* const job = static_cast<EncodeJob*>(jobPointer);
    TDibImage* const image = job->image;
    ErrorRecord err;
    jpeg_compress_struct cinfo;
    cinfo.err = initError(err);
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    job->dest->pub.init_destination = destinationInit;
    job->dest->pub.empty_output_buffer = destinationEmpty;
    job->dest->pub.term_destination = destinationTerm;
    cinfo.dest = &job->dest->pub;
    cinfo.image_width = JDIMENSION(image->GetWidth());
    cinfo.image_height = JDIMENSION(image->GetHeight());
    // jpeg_set_defaults derives the file's colour space from the input colour space, so both lines
    // must precede it. Each TRGB is passed as three bytes: blue, green, red.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    // Has to follow jpeg_set_defaults, which would put the default DCT back.
    cinfo.dct_method = JDCT_FLOAT;
    // TRUE limits the quantizer values to 255, as baseline JPEG requires. libjpeg raises a quality
    // below 1 to 1.
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    // The input stays in colour; the codec computes the luminance and stores only that.
    if (job->grayscale)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // Brings a row of any supported pixel format into the one layout the codec was told to
        // expect.
        image->DecodeScanline(cinfo.next_scanline, job->row);
        JSAMPROW row = reinterpret_cast<JSAMPROW>(job->row);
        jpeg_write_scanlines(&cinfo, &row, 1);
        if (image->fOnProgress &&
            !image->fOnProgress(image, int32_t(cinfo.next_scanline), int32_t(cinfo.image_height)))
            break;
    }
    // After a stop the finish fails on the missing rows, and the encode with it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}

// Cleared first, so out is empty after any failure. RLE images are refused, not expanded, because
// encoding leaves the image as it is.
bool TDibImage::EncodeJpegToMemory(std::string& out, int Quality, bool Grayscale)
{
    out.clear();
    if (!GetIsImageAssigned() || GetIsDibCompressed() || fVariant == Variant::Nil)
        return false;
    auto* row = static_cast<TRGB*>(GetMemWin(GetDecodeScanSize() + 4));
    if (!row)
        return false;
    // Zeroed, so that the first growDestination allocates a fresh block.
    MemoryDestination dest{};
    EncodeJob job{this, Quality > 100 ? 100 : Quality, Grayscale, row, &dest};
    const bool ok = RunJpegEncode(&job) != 0;
    // size is set only when the encoder has run to its end, so it is read only on success.
    if (ok)
        out.assign(reinterpret_cast<const char*>(dest.data), dest.size);
    // The block comes from realloc, hence free; it may still be null if the encoder failed early.
    std::free(dest.data);
    FreeMemWin(row);
    return ok;
}

// The encoding is completed in memory first, so a failed encode writes nothing. A short write
// counts as failure.
bool TDibImage::EncodeJpegToStream(QIODevice& Stream, int Quality, bool Grayscale)
{
    std::string bytes;
    return EncodeJpegToMemory(bytes, Quality, Grayscale) &&
           Stream.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// The error text from the writer is dropped; the caller learns only success or failure.
bool TDibImage::EncodeJpegToFile(const std::string& FileName, int Quality, bool Grayscale)
{
    std::string bytes, error;
    return EncodeJpegToMemory(bytes, Quality, Grayscale) &&
           mx::platform::writeAtomically(FileName, bytes, error);
}
