/*
 * Prepares outside text, pictures and CSV data for generated HTML pages. Text is escaped first and
 * then has its typographic characters replaced; a picture is checked, read whole and encoded as
 * Base64; the summary CSV is loaded as lines, which are split into fields one at a time. A picture
 * that fails a check comes back as an empty string, with the reason written to the log if one is
 * given.
 */
#include "solar/HtmlText.h"

#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace mx::solar
{

namespace
{

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would never
    // end.
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
}

} // namespace

std::string escapeHtml(std::string_view text)
{
    return platform::escapeMarkup(text, "&#39;");
}

std::string pictureToBase64(const std::string& imagePath, std::FILE* log)
{
    std::error_code ec;
    if (imagePath.empty() || !std::filesystem::is_regular_file(imagePath, ec))
    {
        if (log)
            std::fprintf(log, "Image file not found: %s\n", imagePath.c_str());
        return {};
    }
    const auto size = std::filesystem::file_size(imagePath, ec);
    if (ec)
    {
        if (log)
            std::fprintf(log, "Base64 conversion error: %s\n", ec.message().c_str());
        return {};
    }
    // The size is checked before any byte is read: the limit bounds the memory used and keeps the
    // later narrowing of the size to int exact.
    if (static_cast<long long>(size) > kMaxEmbeddedPicture_bytes)
    {
        if (log)
            std::fprintf(log, "ERROR: Image too large for email embedding (%lld bytes)\n",
                         static_cast<long long>(size));
        return {};
    }
    std::ifstream in(imagePath, std::ios::binary);
    if (!in)
    {
        if (log)
            std::fprintf(log, "Base64 conversion error: cannot open %s\n", imagePath.c_str());
        return {};
    }
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    const auto got = in.gcount();
    // A file that shrinks between the size query and the read ends here, so no half picture is
    // embedded.
    if (got != static_cast<std::streamsize>(size))
    {
        if (log)
            std::fprintf(log, "ERROR: Only read %lld of %lld bytes\n", static_cast<long long>(got),
                         static_cast<long long>(size));
        return {};
    }
    return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(size));
}

std::vector<std::string> splitSummaryLine(std::string_view line)
{
    std::vector<std::vector<std::string>> records = platform::csvRecords(line);
    // Only the first record is returned. When the parser finds none, the result is one empty
    // field, not an empty list.
    return records.empty() ? std::vector<std::string>{std::string()} : std::move(records.front());
}

} // namespace mx::solar

std::string CleanHTMLText(const std::string& text)
{
    // Escaping has to come first: after the replacements it would escape the ampersand of the
    // inserted degree references a second time.
    std::string out = mx::solar::escapeHtml(text);
    static constexpr std::string_view kDegreeLike[] = {"\xC2\xB0", "\xC2\xBF", "\xC2\xBA", "\xCB\x9A"};
    for (const std::string_view d : kDegreeLike)
        mx::solar::replaceAll(out, d, "&deg;");
    mx::solar::replaceAll(out, "\xE2\x80\x93", "-");
    mx::solar::replaceAll(out, "\xE2\x80\x94", "-");
    mx::solar::replaceAll(out, "\xE2\x80\xA6", "...");
    mx::solar::replaceAll(out, "\xEF\xBB\xBF", "");
    mx::solar::replaceAll(out, "\xE2\x80\x8B", "");
    return out;
}

std::string Base64Encode(const unsigned char* data, int length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    if (!data || length <= 0)
        return out;
    const size_t n = static_cast<size_t>(length);
    // Each started group of three bytes gives four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3)
    {
        const unsigned v = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < n)
    {
        const bool two = i + 1 < n;
        // One or two bytes are left, and the missing low bits count as zero. The single byte "M"
        // (77) gives the indices 19 and 16, so the text is "TQ==".
        const unsigned v = (unsigned{data[i]} << 16) | (two ? unsigned{data[i + 1]} << 8 : 0u);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += two ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool ReadCSVData(const std::string& csvFilePath, std::vector<std::string>& csvData)
{
    csvData = mx::platform::readTextLines(csvFilePath);
    // Left in place, the mark would become part of the first field of the first line.
    if (!csvData.empty() && csvData.front().rfind("\xEF\xBB\xBF", 0) == 0)
        csvData.front().erase(0, 3);
    return !csvData.empty();
}

std::string ConvertImageToBase64(const std::string& imagePath)
{
    return mx::solar::pictureToBase64(imagePath, SunGlobalLogfile);
}
