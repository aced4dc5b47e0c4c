#pragma once
// The files that lie beside a model: the customer text, the control-point and deletion-mark
// file names and the offset file. The model-open reading asks in stages: names right after the
// file choice, the offset just before the engine read; the photo files at its end are the photo
// library's (photos/PhotoCompanions.h). Each stage sets the model state (shell/ModelState.h); the
// pieces they are made of take everything as arguments.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mx::models
{

// ---- Names ------------------------------------------------------------------------------------

// The largest "Customer.TXT" read: a customer's name and address are a few lines.
constexpr std::size_t kMaxCustomerBytes = 64 * 1024;

struct CompanionNames
{
    std::string customer; // "Customer.TXT" beside the model, each line followed by "\n"; "" when missing
    std::string customerProblem; // why an existing "Customer.TXT" was not read (too large, no plain file)
    std::string oncFile;         // control points: the model path with ".ONC"
    std::string todeleteFile;    // vertices marked for deletion: the model path with "_Todelete.txt"
    bool flipped = false;        // the model's file name contains "Flipped" (letter case counts)
};
// An existing file of another letter case is named in its own spelling.
CompanionNames companionNamesOf(const std::string& modelPath);

// First stage: sets Customer, GlobalONCFileName, TodeleteVerticesFile and FLIPPED. Returns why
// "Customer.TXT" was not read (text for the user); empty when it was read or is missing.
std::string readCompanionNames(const std::string& modelPath);

// ---- Offset -----------------------------------------------------------------------------------

// The model's offset file: "offset.txt" in the model folder, else the model path with ".zuz"
// (both found without regard to case); empty when there is neither.
std::string offsetFileOf(const std::string& modelPath);

// Reads x, y, z from the first line of an offset file (commas count as blanks, "." decimals)
// into offset. Reading stops at the first text that is not a number; components not read stay
// 0. False, with problem set, when such text stands before the third number; an empty line or
// fewer than three numbers and nothing else is no problem. A line with anything after the third
// number (a fourth number from decimal commas: "700000,5 3550000,5 0", or other text) or with an
// implausible coordinate (see isPlausibleCoordinate) is refused whole: false, with problem set,
// and offset (0, 0, 0).
bool parseOffsetLine(std::string_view line, double (&offset)[3], std::string& problem);
// The same for the first line of a file, read no further than kMaxOffsetLine characters (an
// "x y z" line takes a few dozen); false, with problem set, when it cannot be read or is longer
// (refused whole then, as a line with text after x y z).
constexpr std::size_t kMaxOffsetLine = 4096;
bool readOffsetFile(const std::string& file, double (&offset)[3], std::string& problem);

// Second stage: Offset = the model's offset, (0, 0, 0) without an offset file. A file that
// cannot be read or holds other text leaves a line in the trace file; when no offset at all was
// taken from it, refused (when given) gets the text for the user. Returns the file used.
std::string readModelOffset(const std::string& modelPath, std::string* refused = nullptr);

} // namespace mx::models
