#include "support/ProgressiveJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace test
{
namespace
{

std::string encode(int width_px, int height_px, const std::vector<jpeg_scan_info>* script,
                   bool colour = false)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width_px);
    cinfo.image_height = static_cast<JDIMENSION>(height_px);
    cinfo.input_components = colour ? 3 : 1;
    cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1; // every component whole
    jpeg_simple_progression(&cinfo);
    if (script)
    {
        cinfo.scan_info = script->data();
        cinfo.num_scans = static_cast<int>(script->size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    const int channels = cinfo.input_components;
    std::vector<JSAMPLE> row(static_cast<size_t>(width_px * channels));
    for (int y = 0; y < height_px; ++y)
    {
        for (int x = 0; x < width_px * channels; ++x)
            row[static_cast<size_t>(x)] = static_cast<JSAMPLE>((x * 7 + y * 13) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

} // namespace

std::string progressiveJpeg(int width_px, int height_px, int scans)
{
    // Successive approximation from bit 10 down to 0: eleven scans for the DC coefficient, then
    // eleven for each AC coefficient in turn, until there are enough.
    std::vector<jpeg_scan_info> script;
    const auto add = [&script](int ss, int se, int ah, int al)
    {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = 0;
        scan.Ss = ss;
        scan.Se = se;
        scan.Ah = ah;
        scan.Al = al;
        script.push_back(scan);
    };
    for (int k = 0; k < 64 && static_cast<int>(script.size()) < scans; ++k)
    {
        add(k, k, 0, 10);
        for (int bit = 10; bit > 0; --bit)
            add(k, k, bit, bit - 1);
    }
    return encode(width_px, height_px, &script);
}

std::string plainProgressiveJpeg(int width_px, int height_px)
{
    return encode(width_px, height_px, nullptr);
}

std::string progressiveJpegDeclaring(int width_px, int height_px)
{
    std::string bytes = encode(16, 16, nullptr, true);
    const std::size_t frame = bytes.find("\xFF\xC2");
    if (frame == std::string::npos)
        return {};
    const int sides[2] = {height_px, width_px}; // big-endian, after the length and the precision
    for (int i = 0; i < 2; ++i)
    {
        bytes[frame + 5 + 2 * i] = static_cast<char>((sides[i] >> 8) & 0xFF);
        bytes[frame + 6 + 2 * i] = static_cast<char>(sides[i] & 0xFF);
    }
    return bytes;
}

} // namespace test
