#pragma once
// Progressive JPEG pictures made by libjpeg for the tests of the decoder's limits: a small grey
// picture in as many scans as asked (each scan sends one more bit of one coefficient, which the
// standard allows), the same picture in libjpeg's usual progressive script of a few scans, and a
// small picture that declares a huge size, progressive or in one scan per component.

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
// A sequential (not progressive) colour JPEG of the same kind whose three components come in three
// scans, one each: its decoder holds every coefficient as for a progressive one.
std::string multiScanJpegDeclaring(int width_px, int height_px);
// A whole mid-grey colour picture of width x height in several passes, one or two bits a block
// (1.2 MB for 14000 x 14000): progressive (its first DC scan alone), or sequential with one
// component per scan. It decodes, and its decoder holds every coefficient on the way.
std::string flatMultiPassJpeg(int width_px, int height_px, bool progressive);

} // namespace test
