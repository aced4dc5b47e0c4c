#pragma once
// Moves the content of a Collada file this system wrote by a fixed offset, in place: the numbers
// on the lines after each "positions_array" float array (whole points per line) and the
// center_point, corner_ll/ul/ur/lr and pp_0/1/2 points of its panel data blocks.

#include <cstdio>
#include <string>

namespace mx::collada
{

struct ShiftOutcome
{
    bool modified = false;      // something was shifted and the file rewritten
    int coordinatesShifted = 0; // numbers of the position arrays
    std::string error;          // why nothing was written after a failure; "" otherwise
};

// The shift of the file at path; log (may be null) gets the trace lines. A value that does not
// read as a number ends the operation with the file untouched.
ShiftOutcome shiftDae(const std::string& path, float dx, float dy, float dz, std::FILE* log);

// value rounded to 15 significant digits and written with exactly decimals decimals ("."),
// digits beyond the 15th written as zeros.
std::string fixed15(double value, int decimals);

} // namespace mx::collada

// shiftDae with the comprehensive log; true when the file was changed and written.
bool ShiftDAE(const std::string& daeFilePath, float dx, float dy, float dz);
