// What the model packer does to an oversized texture: decode an 8192 x 4096 JPEG, stretch it
// to 4096 x 4096 and encode it at quality 70, against libjpeg-turbo's own djpeg and cjpeg on
// the same files (with the same floating-point DCT).
#include "imaging/Dib.h"

#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

// Each benchmark first calls makeTexture(), which writes the shared input files once per process,
// so any benchmark can run alone or in any order. The BM_Ours functions call TDibImage in this
// process, while the djpeg and cjpeg ones start the tool as a child process through runTool().
// Work that only prepares a step stays ahead of the timed loop. All files share one temporary
// folder, and kFolder must stay defined before the two names built from it.
const std::string kFolder = (std::filesystem::temp_directory_path() / "mx_imaging_bench/").string();
const std::string kTexture = kFolder + "texture8192x4096.jpg";
const std::string kSquare = kFolder + "square4096.ppm";

// The texture: smooth colour gradients with fine detail, encoded once at quality 90.
void makeTexture()
{
    // Set only at the end, once both files are written; later calls then return at once.
    static bool made = false;
    if (made)
        return;
    std::filesystem::create_directories(kFolder);
    TDibImage image;
    image.NewDIB(8192, 4096, 24, BI_RGB, 0, 0, false, nullptr);
    for (int y = 0; y < 4096; ++y)
    {
        auto* row = reinterpret_cast<TRGB*>(image.GetScanline(y));
        // The divisors map each axis onto one byte: 8191 / 32 = 255 and 4095 / 16 = 255. The low
        // byte of x ^ y changes from pixel to pixel and gives the fine detail.
        for (int x = 0; x < 8192; ++x)
            row[x] = TRGB{uint8_t(x / 32), uint8_t(y / 16), uint8_t((x ^ y) & 0xFF)};
    }
    image.EncodeJpegToFile(kTexture, 90, false);
    // The stretched picture as PPM, the input cjpeg gets.
    TDibImage square;
    square.NewDIB(4096, 4096, 24, BI_RGB, 0, 0, false, nullptr);
    // Only the width is halved; the height stays at 4096 rows.
    square.StretchBltDibToDib(&image, 0, 0, 8192, 4096, 0, 0, 4096, 4096);
    if (std::FILE* f = std::fopen(kSquare.c_str(), "wb"))
    {
        std::fprintf(f, "P6\n4096 4096\n255\n");
        // A P6 row is 4096 * 3 = 12288 bytes in the order red, green, blue without padding.
        // Copying by member name keeps that order whatever the layout of TRGB.
        std::string row(4096 * 3, '\0');
        for (int y = 0; y < 4096; ++y)
        {
            const auto* p = reinterpret_cast<const TRGB*>(square.GetScanline(y));
            for (int x = 0; x < 4096; ++x)
            {
                row[size_t(3 * x)] = char(p[x].Red);
                row[size_t(3 * x + 1)] = char(p[x].Green);
                row[size_t(3 * x + 2)] = char(p[x].Blue);
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        std::fclose(f);
    }
    made = true;
}

// The measured time includes starting the process and its file access. A tool that cannot start,
// or runs longer than 600000 ms (ten minutes), makes waitForFinished() return false and is
// reported like a nonzero exit code.
void runTool(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        state.SkipWithError("tool failed");
}

void BM_OursDecode(benchmark::State& state)
{
    makeTexture();
    for (auto _ : state)
    {
        TDibImage image;
        if (!image.DecodeJpegFromFile(kTexture, false))
            state.SkipWithError("decode failed");
    }
}

// The decode is done once ahead of the loop; allocating the target image is part of the timed
// work.
void BM_OursStretch(benchmark::State& state)
{
    makeTexture();
    TDibImage image;
    image.DecodeJpegFromFile(kTexture, false);
    for (auto _ : state)
    {
        TDibImage square;
        square.NewDIB(4096, 4096, 24, BI_RGB, 0, 0, false, nullptr);
        square.StretchBltDibToDib(&image, 0, 0, image.GetWidth(), image.GetHeight(), 0, 0, 4096, 4096);
    }
}

void BM_OursEncode(benchmark::State& state)
{
    makeTexture();
    TDibImage image, square;
    image.DecodeJpegFromFile(kTexture, false);
    square.NewDIB(4096, 4096, 24, BI_RGB, 0, 0, false, nullptr);
    square.StretchBltDibToDib(&image, 0, 0, image.GetWidth(), image.GetHeight(), 0, 0, 4096, 4096);
    for (auto _ : state)
        if (!square.EncodeJpegToFile(kFolder + "ours4096.jpg", 70, false))
            state.SkipWithError("encode failed");
}

// Both images are created anew in each pass, so their allocation and release count too.
void BM_OursDecodeStretchEncode(benchmark::State& state)
{
    makeTexture();
    for (auto _ : state)
    {
        TDibImage image, square;
        image.DecodeJpegFromFile(kTexture, false);
        square.NewDIB(4096, 4096, 24, BI_RGB, 0, 0, false, nullptr);
        square.StretchBltDibToDib(&image, 0, 0, image.GetWidth(), image.GetHeight(), 0, 0, 4096, 4096);
        if (!square.EncodeJpegToFile(kFolder + "ours4096.jpg", 70, false))
            state.SkipWithError("encode failed");
    }
}

void BM_DjpegDecode(benchmark::State& state)
{
    makeTexture();
    for (auto _ : state)
        runTool(state, "djpeg",
                {"-dct", "float", "-outfile", QString::fromStdString(kFolder + "djpeg.ppm"),
                 QString::fromStdString(kTexture)});
}

// The PPM was stretched from the generated pixels, whereas BM_OursEncode stretches the decoded
// JPEG, so the two inputs differ slightly by the JPEG loss.
void BM_CjpegEncode(benchmark::State& state)
{
    makeTexture();
    for (auto _ : state)
        runTool(state, "cjpeg",
                {"-dct", "float", "-quality", "70", "-outfile",
                 QString::fromStdString(kFolder + "cjpeg4096.jpg"), QString::fromStdString(kSquare)});
}

BENCHMARK(BM_OursDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursStretch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursEncode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursDecodeStretchEncode)->Unit(benchmark::kMillisecond)->Iterations(3);
// The tools work in a child process, which this process's CPU time would miss, hence the wall
// clock.
BENCHMARK(BM_DjpegDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CjpegEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
