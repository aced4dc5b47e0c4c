#pragma once
// Progressive JPEG pictures made by libjpeg for the tests of the decoder's limits: a small grey
// picture in as many scans as asked (each scan sends one more bit of one coefficient, which the
// standard allows), the same picture in libjpeg's usual progressive script of a few scans, and a
// small picture that declares a huge size.

#include <string>

namespace test
{

// The bytes of a grey width x height progressive JPEG of at least scans scans (at most 704).
std::string progressiveJpeg(int width_px, int height_px, int scans);
// The same picture in libjpeg's own progressive script (fewer than 12 scans).
std::string plainProgressiveJpeg(int width_px, int height_px);
// A progressive colour JPEG of a few hundred bytes (three components, none subsampled) whose frame
// declares width x height: its decoder holds the coefficients of that whole size (6 bytes a pixel).
std::string progressiveJpegDeclaring(int width_px, int height_px);

} // namespace test
