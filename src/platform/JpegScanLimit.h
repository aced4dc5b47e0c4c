#pragma once
// The limits of every JPEG decode through libjpeg (see platform/ImageFile.h): a progress monitor
// that stops the decode as an error once the decoder reaches scan kMaxJpegScans + 1, as
// libjpeg-turbo's own tools do, and the coefficient memory a decompression will hold, known once
// its header is read. Header only: the including library links libjpeg.

#include "platform/ImageFile.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include <jpeglib.h>
#include <jerror.h>

namespace mx::platform
{

extern "C" inline void stopPastScanLimit(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
    {
        // libjpeg has no message of its own for this; callers tell it by pastJpegScanLimit.
        cinfo->err->msg_code = JERR_BAD_PROGRESSION;
        (*cinfo->err->error_exit)(cinfo);
    }
}

// Installs the limit on a decompression; monitor must live as long as the decompression.
inline void limitJpegScans(jpeg_decompress_struct& cinfo, jpeg_progress_mgr& monitor)
{
    monitor = {};
    monitor.progress_monitor = stopPastScanLimit;
    cinfo.progress = &monitor;
}

// True when a decompression was stopped by the limit.
inline bool pastJpegScanLimit(const jpeg_decompress_struct& cinfo)
{
    return cinfo.input_scan_number > kMaxJpegScans;
}

// True when libjpeg decodes the picture in several passes (progressive, or a first scan that
// leaves out a component), holding every coefficient of it meanwhile. After jpeg_read_header.
inline bool decodedInSeveralPasses(const jpeg_decompress_struct& cinfo)
{
    return cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
}

// The coefficient memory the decompression will hold, as jpegCoefficientBytes counts it from the
// file; 0 for a picture decoded in one pass. After jpeg_read_header, before jpeg_start_decompress.
inline std::uint64_t jpegCoefficientBytes(const jpeg_decompress_struct& cinfo)
{
    if (!decodedInSeveralPasses(cinfo))
        return 0;
    JpegSampling components[MAX_COMPONENTS];
    const int count = cinfo.num_components < MAX_COMPONENTS ? cinfo.num_components : MAX_COMPONENTS;
    for (int i = 0; i < count; ++i)
        components[i] = {static_cast<unsigned>(cinfo.comp_info[i].h_samp_factor),
                         static_cast<unsigned>(cinfo.comp_info[i].v_samp_factor)};
    return jpegCoefficientBytes(cinfo.image_width, cinfo.image_height,
                                std::span<const JpegSampling>(components, static_cast<std::size_t>(count)));
}

} // namespace mx::platform
