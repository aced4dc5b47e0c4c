#pragma once
// The NASA POWER hourly point series (CSV) rewritten into the raw hourly climate layout that the
// averaging reads, so that both climate sources meet the same code. The answer's free-text
// header block is skipped, its columns are found by name, and every hour becomes a line
// "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m,Int" with the horizontal beam (global - diffuse), the
// diffuse, no reflection, the global again as the sun-height stand-in (every hour with light
// counts as daylight), the temperature and the 2 m wind speed.

#include <cstdio>
#include <string>

// Small routines over 8-bit zero-terminated texts that change the text in place.
// Splits line at commas into at most max_out fields (trimmed); returns their number.
int split_csv_line(char* line, char** out, int max_out);
// Removes leading blanks, tabs and quotes, and trailing blanks, tabs, CR, LF and quotes.
void trim_inplace(char* s);
// Compares with A-Z folded to lower case: 0 equal, else -1 or 1.
int _stricmp_safe(const char* a, const char* b);
// 1 when the text is an optional sign and digits and points, at least one of them.
int is_numeric_token(const char* s);
// The leading number of the text; 0 for a null or empty text.
double atod_safe(const char* s);

// Converts the NASA POWER file into the raw layout at outRaw (LF line ends, written whole).
// True when at least one data line was written; otherwise nothing is left at outRaw.
bool ConvertNASA_to_PVGIS_RAW(const std::string& nasaRaw, const std::string& outRaw);

namespace mx::solar
{

// The same with the log given (may be null).
bool convertNasaToRaw(const std::string& nasaRaw, const std::string& outRaw, std::FILE* log);

// True when the line's comma-separated fields include both ALLSKY_SFC_SW_DWN and
// ALLSKY_SFC_SW_DIFF (any case): the NASA POWER table header.
bool isNasaHeader(const std::string& line);

} // namespace mx::solar
