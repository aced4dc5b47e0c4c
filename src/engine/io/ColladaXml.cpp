/*
 * Reads an XML document, from memory or from a file in blocks, into a tree of XmlNode, and parses
 * number lists on the way. XmlReader cuts the input into text and markup; text goes to the
 * innermost open element's raw string or, for number lists, through NumberSink into that node's
 * arrays, as the element's name decides. UTF-16 input is converted to UTF-8 first and then takes
 * the same path. On failure the entry points return null and set error. The root they return is a
 * nameless holder whose children are the top-level elements.
 */
#include "engine/io/ColladaXml.h"

#include "platform/LineReader.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace mx::engine
{

namespace
{

constexpr std::size_t kMaxDepth = 200; // deeper documents are refused: the tree is walked recursively
// Starting size of the read buffer; more() doubles it when one piece of markup does not fit.
constexpr std::size_t kBlock = std::size_t(1) << 20;
// more() stops growing the buffer once it has reached this size. Text read from memory is not held
// to it.
constexpr std::size_t kMaxMarkup = std::size_t(64) << 20; // one tag, comment or CDATA section
// A UTF-16 file is read whole and decoded at once: 256 MB is far beyond any written so.
constexpr std::size_t kMaxUtf16Bytes = std::size_t(256) << 20;

// What becomes of an element's own text: dropped, kept as a string, or parsed word by word into
// the node's numbers or indices, in which case the text itself is not stored.
enum class TextKind
{
    Ignored,
    Kept,
    Numbers,
    Indices,
};

// Expects the name without its namespace prefix. An element missing here keeps its children and
// attributes, but its text is dropped.
TextKind textKindOf(std::string_view name)
{
    if (name == "float_array")
        return TextKind::Numbers;
    if (name == "p" || name == "vcount" || name == "h")
        return TextKind::Indices;
    static constexpr std::string_view kKept[] = {"init_from", "ref",       "source", "color", "float",
                                                 "matrix",    "translate", "rotate", "scale"};
    return std::find(std::begin(kKept), std::end(kKept), name) != std::end(kKept) ? TextKind::Kept
                                                                                  : TextKind::Ignored;
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isValidUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* e = p + s.size();
    while (p < e)
    {
        const unsigned char c = *p;
        // The top bits of the lead byte tell how many continuation bytes follow: 0xC3 >> 5 is 6,
        // so one; 0xE2 >> 4 is 14, so two. A continuation byte in lead position gives -1. The next
        // test also catches a sequence cut off by the end of the text.
        const int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0 || e - p <= more)
            return false;
        for (int i = 1; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

// Windows-era files declare UTF-8 but hold 8-bit text; such text is read as Latin-1.
std::string asUtf8(std::string s)
{
    if (isValidUtf8(s))
        return s;
    std::string out;
    out.reserve(s.size() * 2);
    // Latin-1 codes equal the first 256 Unicode code points, so a high byte always becomes two
    // bytes: 0xE9 gives 0xC3 0xA9. That is also why twice the size is reserved.
    for (unsigned char c : s)
    {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void appendCodePoint(std::string& out, unsigned long cp)
{
    // Zero and values past the last Unicode code point add nothing. Otherwise the range picks the
    // length: 0x20AC lies below 0x10000 and becomes 0xE2 0x82 0xAC.
    if (cp == 0 || cp > 0x10FFFF)
        return;
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
        out += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    else if (cp < 0x10000)
        out += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))};
    else
        out += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
}

// Text with its character references and the five predefined entities replaced; an unknown
// entity stays as written.
std::string decodeEntities(std::string_view s)
{
    if (s.find('&') == std::string_view::npos)
        return asUtf8(std::string(s));
    std::string raw;
    raw.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const std::size_t semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
        // The longest reference without leading zeros, "&#x10FFFF;", has its semicolon 9
        // characters after the ampersand. When none is near enough, the ampersand is plain text.
        if (semi == std::string_view::npos || semi - i > 10)
        {
            raw += s[i];
            continue;
        }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [n, c] : kNamed)
            if (name == n)
            {
                raw += c;
                done = true;
            }
        if (!done && name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            unsigned long cp = 0;
            const char *b = name.data() + (hex ? 2 : 1), *e = name.data() + name.size();
            // All digits must be used up: "&#12x;" stops at the x and stays as written. A number
            // that parses but encodes to nothing, such as 0, removes the reference.
            const auto r = std::from_chars(b, e, cp, hex ? 16 : 10);
            if (r.ec == std::errc() && r.ptr == e)
            {
                // Keep the bytes around it as they are; only the reference becomes UTF-8.
                std::string encoded;
                appendCodePoint(encoded, cp);
                raw += encoded;
                done = true;
            }
        }
        if (!done)
        {
            raw += s[i];
            continue;
        }
        // Goes on after the semicolon, so replaced text is not decoded a second time: "&amp;lt;"
        // gives "&lt;".
        i = semi;
    }
    return asUtf8(std::move(raw));
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// One number word; decimal commas ("1,5") read as points, anything else that is not a number
// gives NaN.
double numberWord(const char* b, const char* e, std::size_t& commas, std::size_t& bad)
{
    // from_chars accepts no leading plus, so it is skipped here.
    const char* s = b < e && *b == '+' ? b + 1 : b;
    double v = 0;
    auto r = std::from_chars(s, e, v);
    if (r.ec == std::errc() && r.ptr == e)
    {
        // from_chars also reads words such as "inf"; they count as bad but are returned unchanged.
        if (!std::isfinite(v))
            ++bad;
        return v;
    }
    const std::size_t size = static_cast<std::size_t>(e - s);
    const char* comma = static_cast<const char*>(std::memchr(s, ',', size));
    // Only a word with exactly one comma and no point is tried again: "1,234" reads as 1.234,
    // while "1,2,3" and "1,234.5" give NaN. The size limit keeps the copy inside word. An overflow
    // such as "1e999" has no comma and ends as NaN too.
    if (comma && size < 64 && !std::memchr(s, '.', size) && !std::memchr(comma + 1, ',', e - comma - 1))
    {
        char word[64];
        std::memcpy(word, s, size);
        word[comma - s] = '.';
        r = std::from_chars(word, word + size, v);
        if (r.ec == std::errc() && r.ptr == word + size && std::isfinite(v))
        {
            ++commas;
            return v;
        }
    }
    ++bad;
    return std::numeric_limits<double>::quiet_NaN();
}

// A negative value, or one too large for an index, becomes kBadIndex without setting bad; only a
// word that is not a whole number, such as "1.5", sets it. Either way the caller gets one entry
// per word, so later indices keep their positions.
std::uint32_t indexWord(const char* b, const char* e, bool& bad)
{
    long long v = 0;
    const auto r = std::from_chars(b < e && *b == '+' ? b + 1 : b, e, v);
    if (r.ec == std::errc::result_out_of_range)
        return kBadIndex;
    if (r.ec != std::errc() || r.ptr != e)
    {
        bad = true;
        return kBadIndex;
    }
    return v < 0 || v >= static_cast<long long>(kBadIndex) ? kBadIndex : static_cast<std::uint32_t>(v);
}

// The number words of one element's text, which may arrive in pieces.
class NumberSink
{
public:
    void target(XmlNode* node, TextKind kind)
    {
        // Has to come first, while m_node is still the old element; a word left over would
        // otherwise land in the new one.
        flush();
        m_node = node;
        m_kind = kind;
    }
    void feed(const char* p, const char* e)
    {
        if (m_kind != TextKind::Numbers && m_kind != TextKind::Indices)
            return;
        // Completes the word that the last piece broke off: "12 3" followed by "4 5 " gives 12, 34
        // and 5.
        if (!m_partial.empty())
        {
            const char* q = p;
            while (q < e && !isSpace(*q))
                ++q;
            m_partial.append(p, q);
            // The whole piece held no space, so the word may go on still further.
            if (q == e)
                return;
            word(m_partial.data(), m_partial.data() + m_partial.size());
            m_partial.clear();
            p = q;
        }
        while (true)
        {
            while (p < e && isSpace(*p))
                ++p;
            if (p == e)
                return;
            const char* b = p;
            while (p < e && !isSpace(*p))
                ++p;
            if (p == e)
            {
                m_partial.assign(b, e); // may go on in the next piece
                return;
            }
            word(b, p);
        }
    }
    // The element's text ended (its end tag, or a child element starts).
    void flush()
    {
        if (!m_partial.empty())
            word(m_partial.data(), m_partial.data() + m_partial.size());
        m_partial.clear();
    }

private:
    void word(const char* b, const char* e)
    {
        if (m_kind == TextKind::Numbers)
            m_node->numbers.push_back(numberWord(b, e, m_node->commaNumbers, m_node->badNumbers));
        else
            m_node->indices.push_back(indexWord(b, e, m_node->badIndex));
    }

    // Not owned. It is null only while m_kind is Ignored, when feed() collects nothing and word()
    // is not reached.
    XmlNode* m_node = nullptr;
    TextKind m_kind = TextKind::Ignored;
    // Start of a word whose end has not been seen yet; empty between words.
    std::string m_partial;
};

// Good for one call of read(), which moves the tree out at the end. The bytes from m_pos to m_end
// are loaded but not consumed. more() may shift or reallocate them, so no pointer into the buffer
// may be used after it. Text given in memory is not copied and must outlive the reader.
class XmlReader
{
public:
    // Reads from memory (file == nullptr) or from the file in blocks.
    // fileBytes is the file's size, for reserving room for number lists.
    XmlReader(std::string_view text, std::FILE* file, std::size_t blockBytes = kBlock,
              std::size_t fileBytes = 0)
        : m_data(text.data()), m_end(text.size()), m_file(file), m_totalBytes(file ? fileBytes : text.size())
    {
        if (m_file)
        {
            // At least one byte, since the buffer grows by doubling and a size of zero would stay
            // zero.
            m_buffer.resize(std::max<std::size_t>(blockBytes, 1));
            m_data = m_buffer.data();
            m_end = 0;
        }
    }

    std::unique_ptr<XmlNode> read(std::string& error);

private:
    // Reads more of the file, keeping what is not consumed yet; false at its end.
    bool more();
    // Moves past n bytes, counting their lines.
    void consume(std::size_t n)
    {
        // Counts from the old position, so it must run before m_pos moves.
        m_line += static_cast<std::size_t>(std::count(m_data + m_pos, m_data + m_pos + n, '\n'));
        m_pos += n;
        m_consumed += n;
    }
    void reserveNumbers(XmlNode& node, const XmlNode* parent) const;
    // The length of the markup starting at m_pos ("<" ...">"), 0 when it is not all in the
    // buffer yet.
    std::size_t markupLength() const;
    bool handleMarkup(std::string_view markup);
    bool startElement(std::string_view tag);
    bool endElement(std::string_view tag);
    void text(const char* p, const char* e);
    bool fail(const std::string& what)
    {
        m_error = "broken XML at line " + std::to_string(m_line) + ": " + what;
        return false;
    }

    // Start of the caller's text or of m_buffer; in the second case it must be set again whenever
    // m_buffer is resized.
    const char* m_data;
    std::size_t m_pos = 0, m_end;
    std::FILE* m_file;
    std::vector<char> m_buffer;
    bool m_readError = false;
    std::size_t m_totalBytes = 0, m_consumed = 0;
    std::size_t m_line = 1;
    std::string m_error;

    // Nameless parent of the top-level elements and owner of the whole tree.
    std::unique_ptr<XmlNode> m_root = std::make_unique<XmlNode>();
    // An element whose end tag has not come yet. node points into the tree, where the unique_ptr
    // keeps its address fixed while the lists of children grow.
    struct Open
    {
        XmlNode* node;
        // Keeps the prefix, which the end tag has to repeat; the node's own name has lost it.
        std::string qualifiedName;
        TextKind kind;
        std::string raw; // kept text as written
    };
    std::vector<Open> m_stack;
    NumberSink m_sink;
};

bool XmlReader::more()
{
    if (!m_file)
        return false;
    // Slides the unread rest to the front, so that consumed space is used again before the buffer
    // has to grow.
    if (m_pos > 0)
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    // Still full after the slide means that a single piece of markup takes up the whole buffer. At
    // the limit the false return makes read() report that markup as too long.
    if (m_end == m_buffer.size())
    {
        if (m_buffer.size() >= kMaxMarkup)
            return false;
        m_buffer.resize(m_buffer.size() * 2);
    }
    m_data = m_buffer.data();
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
    // The end of the file and a failed read both return false; this flag lets read() tell them
    // apart.
    if (got == 0 && std::ferror(m_file))
        m_readError = true;
    m_end += got;
    return got > 0;
}

std::size_t XmlReader::markupLength() const
{
    const std::string_view rest(m_data + m_pos, m_end - m_pos);
    // Returns the length up to and including close, or 0 when it is not there. The search starts
    // behind the opener, so that a comment's two opening dashes cannot serve as its closing ones
    // as well.
    auto through = [&](std::string_view close, std::size_t from) -> std::size_t
    {
        const std::size_t at = rest.find(close, from);
        return at == std::string_view::npos ? 0 : at + close.size();
    };
    // Too short yet to tell a comment or CDATA section from other markup.
    auto couldBe = [&](std::string_view opener)
    { return rest.size() < opener.size() && opener.starts_with(rest); };
    // With just "<!-" loaded, the declaration branch below would end at the first > even if this
    // turned out to be a comment. Zero asks read() for more bytes instead.
    if (couldBe("<!--") || couldBe("<![CDATA["))
        return 0;
    if (rest.starts_with("<!--"))
        return through("-->", 4);
    if (rest.starts_with("<![CDATA["))
        return through("]]>", 9);
    if (rest.starts_with("<?"))
        return through("?>", 2);
    if (rest.starts_with("<!"))
    {
        int depth = 0; // a DOCTYPE may hold an internal subset in brackets
        for (std::size_t i = 2; i < rest.size(); ++i)
            if (rest[i] == '[')
                ++depth;
            else if (rest[i] == ']')
                --depth;
            else if (rest[i] == '>' && depth <= 0)
                return i + 1;
        return 0;
    }
    // A > between quotes does not end the tag: with b="x>y" the first one that counts comes after
    // the second quote. The other kind of quote inside a value is plain text.
    char quote = 0;
    for (std::size_t i = 1; i < rest.size(); ++i)
    {
        const char c = rest[i];
        if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i + 1;
    }
    return 0;
}

// Room for the numbers an element's counts promise, so that big lists are not copied again and
// again while they grow; never more than the rest of the file can hold (two bytes a number).
void XmlReader::reserveNumbers(XmlNode& node, const XmlNode* parent) const
{
    auto count = [](const XmlNode& n)
    {
        std::uint64_t v = 0;
        const std::string_view text = n.attribute("count");
        // A missing or non-numeric count leaves v at 0, and then nothing is reserved for it.
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    };
    std::uint64_t expected = 0;
    if (node.name == "float_array")
        expected = count(node);
    else if (parent && node.name == "vcount")
        expected = count(*parent);
    else if (parent && node.name == "p")
    {
        // Each corner takes one index per offset, so the stride is the highest offset plus one.
        // With offsets 0 and 1 and a vcount of 4, 4 and 3 this gives 11 * 2 = 22. Only inputs and
        // a vcount that stand before the list in the document are known at this point.
        std::uint64_t stride = 1, corners = 0;
        for (const auto& c : parent->children)
            if (c->name == "input")
            {
                std::uint64_t offset = 0;
                const std::string_view text = c->attribute("offset");
                std::from_chars(text.data(), text.data() + text.size(), offset);
                stride = std::max(stride, std::min<std::uint64_t>(offset, 64) + 1);
            }
            else if (c->name == "vcount")
                for (std::uint32_t v : c->indices)
                    corners += v == kBadIndex ? 0 : v;
        // Here the count attribute settles the number of corners, whatever a vcount gave: 10
        // triangles make 30.
        if (parent->name == "triangles")
            corners = count(*parent) * 3;
        else if (parent->name == "lines")
            corners = count(*parent) * 2;
        expected = corners * stride;
    }
    // The comparison keeps the subtraction from wrapping when the size is unknown and passed as 0;
    // then nothing is reserved. A wrong count affects capacity alone, as the lists hold only what
    // is really read.
    const std::uint64_t room = (m_totalBytes > m_consumed ? m_totalBytes - m_consumed : 0) / 2;
    const auto wanted = static_cast<std::size_t>(std::min(expected, room));
    if (node.name == "float_array")
        node.numbers.reserve(wanted);
    else
        node.indices.reserve(wanted);
}

void XmlReader::text(const char* p, const char* e)
{
    // Text outside the top-level element is dropped. Text of an Ignored element goes to the sink
    // as well, which discards it.
    if (m_stack.empty() || p == e)
        return;
    Open& top = m_stack.back();
    if (top.kind == TextKind::Kept)
        top.raw.append(p, e);
    else
        m_sink.feed(p, e);
}

bool XmlReader::startElement(std::string_view tag)
{
    // The tag comes without its angle brackets, so a final slash means an element with no content
    // and no end tag.
    const bool selfClosing = tag.ends_with('/');
    if (selfClosing)
        tag.remove_suffix(1);
    std::size_t i = 0;
    while (i < tag.size() && !isSpace(tag[i]))
        ++i;
    const std::string_view qualified = tag.substr(0, i);
    if (qualified.empty())
        return fail("element without a name");
    if (m_stack.size() >= kMaxDepth)
        return fail("XML nested too deeply");
    auto node = std::make_unique<XmlNode>();
    const auto colon = qualified.find(':');
    node->name =
        asUtf8(std::string(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1)));
    // read() consumes markup only after it has been handled, so this is the line where the tag
    // starts.
    node->line = m_line;
    while (true)
    {
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size())
            break;
        const std::size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i]))
            ++i;
        const std::string_view name = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        // An attribute without an equals sign is an error, as XML demands a value; spaces on
        // either side of the sign are accepted.
        if (name.empty() || i >= tag.size() || tag[i] != '=')
            return fail("bad attribute in <" + std::string(qualified) + ">");
        ++i;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return fail("bad attribute in <" + std::string(qualified) + ">");
        const char quote = tag[i++];
        const std::size_t close = tag.find(quote, i);
        if (close == std::string_view::npos)
            return fail("bad attribute in <" + std::string(qualified) + ">");
        node->attributes.emplace_back(asUtf8(std::string(name)), decodeEntities(tag.substr(i, close - i)));
        i = close + 1;
    }
    XmlNode* raw = node.get();
    XmlNode* parent = m_stack.empty() ? m_root.get() : m_stack.back().node;
    // Attached before the self-closing test, so that empty elements are in the tree too. They do
    // not go on the stack, since no end tag will take them off.
    parent->children.push_back(std::move(node));
    if (selfClosing)
        return true;
    const TextKind kind = textKindOf(raw->name);
    if (kind == TextKind::Numbers || kind == TextKind::Indices)
        reserveNumbers(*raw, parent);
    m_stack.push_back({raw, std::string(qualified), kind, {}});
    // From here on text belongs to the child; target() first stores a word still pending for the
    // parent.
    m_sink.target(raw, kind);
    return true;
}

bool XmlReader::endElement(std::string_view tag)
{
    // Spaces may stand between the name and the closing bracket.
    tag = trimmed(tag);
    if (m_stack.empty() || m_stack.back().qualifiedName != tag)
        return fail(m_stack.empty() ? "</" + std::string(tag) + "> closes nothing"
                                    : "</" + std::string(tag) + "> where </" + m_stack.back().qualifiedName +
                                          "> belongs");
    Open& top = m_stack.back();
    // Decoded only at the end, because a reference may be split between two blocks, as "&am" and
    // "p;". Trimming comes first, so a space written as a reference at either edge survives.
    if (top.kind == TextKind::Kept)
        top.node->text = decodeEntities(trimmed(top.raw));
    m_sink.flush();
    m_stack.pop_back();
    // Text that follows a child belongs to the parent again, so the sink is pointed back at it.
    if (!m_stack.empty())
        m_sink.target(m_stack.back().node, m_stack.back().kind);
    else
        m_sink.target(nullptr, TextKind::Ignored);
    return true;
}

bool XmlReader::handleMarkup(std::string_view markup)
{
    // Must come before the general "<!" test, which would throw the content away. The 12 is the 9
    // characters of the opener plus the 3 of the closer, and the content joins any text around it.
    if (markup.starts_with("<![CDATA["))
    {
        const std::string_view content = markup.substr(9, markup.size() - 12);
        text(content.data(), content.data() + content.size());
        return true;
    }
    if (markup.starts_with("<!") || markup.starts_with("<?"))
        return true; // comments, declarations and processing instructions
    const std::string_view inner = markup.substr(1, markup.size() - 2);
    if (inner.starts_with('/'))
        return endElement(inner.substr(1));
    return startElement(inner);
}

std::unique_ptr<XmlNode> XmlReader::read(std::string& error)
{
    if (m_file)
        more();
    if (m_end - m_pos >= 3 && std::memcmp(m_data + m_pos, "\xEF\xBB\xBF", 3) == 0)
        m_pos += 3; // byte-order mark
    while (true)
    {
        // Taken anew in each round, because more() may have moved the buffer.
        const char* start = m_data + m_pos;
        const char* lt = static_cast<const char*>(std::memchr(start, '<', m_end - m_pos));
        if (!lt)
        {
            // No markup is loaded, so all the text is passed on and consumed. A long number list
            // thus runs through block by block without making the buffer grow, and the sink joins
            // a word cut at the edge.
            text(start, m_data + m_end);
            consume(m_end - m_pos);
            if (!more())
                break;
            continue;
        }
        text(start, lt);
        consume(static_cast<std::size_t>(lt - start));
        std::size_t length = 0;
        // After each refill the markup is measured again from its start; more() keeps it whole
        // because it has not been consumed.
        while ((length = markupLength()) == 0)
            if (!more())
            {
                fail(m_end - m_pos >= kMaxMarkup ? "markup longer than the reader takes"
                                                 : "the file ends inside markup");
                break;
            }
        if (length == 0 || !handleMarkup(std::string_view(m_data + m_pos, length)))
        {
            error = m_error;
            return nullptr;
        }
        consume(length);
    }
    // Tested before the open elements, otherwise a failed read would be reported as a document
    // that ends too early.
    if (m_readError)
    {
        error = "the file cannot be read to its end";
        return nullptr;
    }
    if (!m_stack.empty())
    {
        fail("the file ends inside <" + m_stack.back().qualifiedName + ">");
        error = m_error;
        return nullptr;
    }
    return std::move(m_root);
}

// True when the text starts like a UTF-16 document (with or without its byte-order mark).
bool isUtf16(std::string_view head, bool& littleEndian)
{
    if (head.size() < 2)
        return false;
    const auto b0 = static_cast<unsigned char>(head[0]), b1 = static_cast<unsigned char>(head[1]);
    // Without a mark, the opening < next to a zero byte tells the order: zero second is
    // little-endian, zero first big-endian. These returns set littleEndian and yield true in one
    // expression; when the answer is false it is left alone.
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0))
        return littleEndian = true;
    if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<'))
        return !(littleEndian = false);
    return false;
}

std::unique_ptr<XmlNode> readUtf16(std::string_view bytes, bool littleEndian, std::string& error)
{
    QStringDecoder decode(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    const QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decode.hasError())
    {
        error = "broken XML: not valid UTF-16";
        return nullptr;
    }
    // The reader only views these bytes, so utf8 has to live until read() returns. An encoding
    // named in the XML declaration has no effect, because handleMarkup() skips it.
    const QByteArray utf8 = text.toUtf8();
    return XmlReader(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), nullptr)
        .read(error);
}

} // namespace

// The first of several equal keys wins. The view points into this node, and a missing key looks
// the same as an empty value.
std::string_view XmlNode::attribute(std::string_view key) const
{
    for (const auto& [k, v] : attributes)
        if (k == key)
            return v;
    return {};
}

// Looks at direct children only and returns the first match; the tree keeps ownership.
const XmlNode* XmlNode::child(std::string_view childName) const
{
    for (const auto& c : children)
        if (c->name == childName)
            return c.get();
    return nullptr;
}

// Searches depth first in document order, leaving out the node itself: a match deep inside the
// first child is found before a second child of that name. This recursion is one reason for the
// limit in kMaxDepth.
const XmlNode* XmlNode::find(std::string_view childName) const
{
    for (const auto& c : children)
    {
        if (c->name == childName)
            return c.get();
        if (const XmlNode* n = c->find(childName))
            return n;
    }
    return nullptr;
}

// Follows the same word rules as the reader. A word that cannot be read stays in its place as NaN,
// and the counts of commas and bad words are discarded.
std::vector<double> parseNumberText(std::string_view text)
{
    std::vector<double> out;
    std::size_t commas = 0, bad = 0;
    const char *p = text.data(), *e = p + text.size();
    while (p < e)
    {
        while (p < e && isSpace(*p))
            ++p;
        const char* b = p;
        while (p < e && !isSpace(*p))
            ++p;
        // Spaces at the end of the text leave an empty word, which must not become a NaN.
        if (p > b)
            out.push_back(numberWord(b, p, commas, bad));
    }
    return out;
}

std::unique_ptr<XmlNode> readXmlText(std::string_view text, std::string& error)
{
    bool littleEndian = false;
    // Two bytes settle the question; substr copes with shorter text, for which the answer is no.
    if (isUtf16(text.substr(0, 2), littleEndian))
        return readUtf16(text, littleEndian, error);
    return XmlReader(text, nullptr).read(error);
}

std::unique_ptr<XmlNode> readXmlFile(const std::string& path, std::string& error)
{
    return readXmlFile(path, error, kBlock);
}

// blockBytes only sets how large the read buffer starts out.
std::unique_ptr<XmlNode> readXmlFile(const std::string& path, std::string& error, std::size_t blockBytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
    {
        error = "cannot open " + path;
        return nullptr;
    }
    char head[2] = {0, 0};
    const std::size_t got = std::fread(head, 1, 2, f);
    bool littleEndian = false;
    std::unique_ptr<XmlNode> root;
    if (got == 2 && isUtf16(std::string_view(head, 2), littleEndian))
    {
        // UTF-16 files are rare and small: read whole, within a bound, and decoded at once.
        std::string bytes, why;
        // Goes by the path and not through f, which has served only to look at the first two
        // bytes.
        if (platform::readClaimedFile(path, kMaxUtf16Bytes, bytes, why))
            root = readUtf16(bytes, littleEndian, error);
        else
            error = "the file " + why;
    }
    else
    {
        std::fseek(f, 0, SEEK_END);
        // Only a hint for reserveNumbers(): the -1 of a failed ftell becomes 0 below. The rewind
        // is needed because the reader starts wherever f stands, and both the look at the first
        // bytes and the seek have moved it.
        const long size = std::ftell(f);
        std::rewind(f);
        root = XmlReader({}, f, blockBytes, size > 0 ? static_cast<std::size_t>(size) : 0).read(error);
    }
    // Reached on each path once the file is open; the finished tree holds nothing that depends on
    // f.
    std::fclose(f);
    return root;
}

} // namespace mx::engine
