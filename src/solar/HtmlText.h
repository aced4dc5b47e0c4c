#pragma once
// Text and picture helpers of the generated HTML pages: escaping outside text for HTML, Base64
// of pictures so a page carries them inside itself, and the summary CSV as lines and fields.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The text made safe for HTML text and attribute values: "&", "<", ">", the double quote and
// the apostrophe are escaped; then the degree sign and the characters that stand for it
// (U+00BF, U+00BA, U+02DA) become "&deg;", en and em dashes "-", the ellipsis "...", and
// invisible strays (byte-order mark, zero-width space) are dropped.
std::string CleanHTMLText(const std::string& text);

// Standard Base64 (RFC 4648, "+/" alphabet, "=" padding, no line breaks); "" for length 0.
std::string Base64Encode(const unsigned char* data, int length);

// Loads the whole file into csvData as lines (replacing its content); true when it holds at
// least one line. A leading UTF-8 byte-order mark is dropped.
bool ReadCSVData(const std::string& csvFilePath, std::vector<std::string>& csvData);

// The Base64 text of the picture file, or "" when it is missing, empty, larger than
// 5,000,000 bytes or unreadable (the reason goes to the comprehensive log when it is open).
std::string ConvertImageToBase64(const std::string& imagePath);

namespace mx::solar
{

// The largest picture embedded into a page [bytes].
constexpr long long kMaxEmbeddedPicture_bytes = 5000000;

// "&", "<", ">", '"' and "'" as character references; nothing else changed.
std::string escapeHtml(std::string_view text);

// ConvertImageToBase64 with the log as an argument (may be null).
std::string pictureToBase64(const std::string& imagePath, std::FILE* log);

// The fields of one summary CSV record as RFC 4180 reads it: split at commas outside quotes (a
// module type or roof type may hold blanks, a quoted one commas and quotes), unquoted fields
// without their leading and trailing blanks.
std::vector<std::string> splitSummaryLine(std::string_view line);

} // namespace mx::solar
