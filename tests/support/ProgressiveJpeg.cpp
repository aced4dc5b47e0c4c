#include "support/ProgressiveJpeg.h"

#include <algorithm>
#include <cstdint>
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

// The colour picture of 16 x 16 pixels made with script (libjpeg's progressive one when null), its
// frame changed to declare width x height.
std::string colourJpegDeclaring(int width_px, int height_px, const std::vector<jpeg_scan_info>* script)
{
    std::string bytes = encode(16, 16, script, true);
    // The frame header: a progressive one, or a sequential one (baseline or extended).
    std::size_t frame = bytes.find("\xFF\xC2");
    for (const char* sequential : {"\xFF\xC0", "\xFF\xC1"})
        frame = std::min(frame, bytes.find(sequential, 0, 2));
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
    return colourJpegDeclaring(width_px, height_px, nullptr);
}

std::string multiScanJpegDeclaring(int width_px, int height_px)
{
    // Sequential scans (every coefficient at full precision), one component each.
    std::vector<jpeg_scan_info> script(3);
    for (std::size_t c = 0; c < script.size(); ++c)
    {
        script[c].comps_in_scan = 1;
        script[c].component_index[0] = static_cast<int>(c);
        script[c].Se = 63;
    }
    return colourJpegDeclaring(width_px, height_px, &script);
}

std::string flatMultiPassJpeg(int width_px, int height_px, bool progressive)
{
    const auto word = [](int value) {
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    const auto segment = [&word](int marker, const std::string& body) {
        return std::string{'\xFF', static_cast<char>(marker)} + word(static_cast<int>(body.size()) + 2) +
               body;
    };
    std::string bytes = "\xFF\xD8";
    bytes += segment(0xDB, std::string(1, '\0') + std::string(64, '\1')); // every quantizer 1
    std::string frame = std::string(1, '\x08') + word(height_px) + word(width_px) + '\x03';
    for (char id = 1; id <= 3; ++id)
        frame += std::string{id, '\x11', '\0'}; // whole sampling, table 0
    bytes += segment(progressive ? 0xC2 : 0xC0, frame);
    // One code of one bit in either table: DC difference category 0, and the end of a block.
    const std::string oneCode = std::string{'\x01'} + std::string(15, '\0') + std::string(1, '\0');
    bytes += segment(0xC4, '\x00' + oneCode);
    bytes += segment(0xC4, '\x10' + oneCode);
    const std::uint64_t blocks =
        std::uint64_t((width_px + 7) / 8) * std::uint64_t((height_px + 7) / 8); // of each component
    // The data of bits zero bits, closed with one bits to a whole byte.
    const auto data = [](std::uint64_t bits)
    {
        std::string out(static_cast<std::size_t>(bits / 8), '\0');
        if (bits % 8)
            out += static_cast<char>((1 << (8 - bits % 8)) - 1);
        return out;
    };
    if (progressive)
    {
        // The first DC scan of all three components, interleaved; no AC scan follows.
        std::string scan = "\x03";
        for (char id = 1; id <= 3; ++id)
            scan += std::string{id, '\0'};
        bytes += segment(0xDA, scan + std::string{'\0', '\0', '\0'}) + data(3 * blocks);
    }
    else
        for (char id = 1; id <= 3; ++id) // one component per scan: a DC and an end of block a block
            bytes += segment(0xDA, std::string{'\x01', id, '\0', '\0', '\x3F', '\0'}) + data(2 * blocks);
    return bytes + "\xFF\xD9";
}

} // namespace test
