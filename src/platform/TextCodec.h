#pragma once
// Outside text made fit for the program and its outputs: 8-bit Windows text turned into UTF-8,
// control characters taken out of names, CSV fields quoted and read back as RFC 4180 has them,
// and text files read line by line within bounds.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mx::platform
{

// The text as UTF-8: kept when it already is valid UTF-8, else read as Windows-1252 (the code
// page of files and texts made on Windows: 0xB0 is "°", 0x80 "€").
std::string windowsTextToUtf8(std::string_view bytes);

// Whether the text holds a control character (below 0x20, or DEL) other than tab, CR and LF.
bool hasControlCharacters(std::string_view text);
// The text without its control characters (below 0x20, and DEL); line ends and tabs become
// single blanks, so a name stays on one line.
std::string withoutControlCharacters(std::string_view text);

// One CSV field as RFC 4180 writes it: quoted, with its double quotes doubled, when it holds a
// comma, a double quote, a line end or leading or trailing blanks; control characters other than
// line ends are left out.
std::string csvField(std::string_view text);
// The records of a CSV text as RFC 4180 reads them: fields split at commas outside quotes, a
// quoted field may hold commas, doubled quotes and line ends; records end at LF or CR LF outside
// quotes. Unquoted fields are trimmed of blanks. An empty last line gives no record.
std::vector<std::vector<std::string>> csvRecords(std::string_view text);

// The lines of a text file read in a stream, each without its line end and at most maxLineBytes
// long, at most maxLines of them. A longer line is not kept: its number (from 1) goes to
// tooLong and its place holds an empty line; lines past maxLines are not read and moreLines is
// set. A leading UTF-8 byte-order mark is dropped. False when the file cannot be opened.
struct BoundedLines
{
    std::vector<std::string> lines;
    std::vector<size_t> tooLong; // numbers of the lines that were too long
    bool moreLines = false;      // the file holds more than maxLines lines
};
bool readBoundedLines(const std::string& path, size_t maxLineBytes, size_t maxLines, BoundedLines& out);

} // namespace mx::platform
