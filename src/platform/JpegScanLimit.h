#pragma once
// The scan limit of every JPEG decode through libjpeg: a progress monitor that stops the decode
// as an error once the decoder reaches scan kMaxJpegScans + 1 (see platform/ImageFile.h), as
// libjpeg-turbo's own tools do. Header only: the including library links libjpeg.

#include "platform/ImageFile.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>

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

} // namespace mx::platform
