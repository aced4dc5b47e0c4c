/*
 * A recursive-descent parser turns the text into a tree of JsonValue in one pass, and a
 * depth-first walk over such a tree looks up a string by its member name. The parser's methods
 * share one cursor, m_pos: the method for a value starts at its first character and, on success,
 * leaves the cursor just past its last. A failure returns as false through the callers, while its
 * message waits in m_error. The tree is handed out only once the cursor has reached the end of the
 * text.
 */
#include "platform/Json.h"

#include <charconv>
#include <cstdint>

namespace mx::platform
{

// Names compare byte for byte, case included. The pointer leads into m_members, so it lasts only
// as long as this value lives unchanged.
const JsonValue* JsonValue::member(std::string_view name) const
{
    for (const Member& m : m_members)
        if (m.first == name)
            return &m.second;
    return nullptr;
}

// Serves one text once: the cursor and the message are never reset. It keeps only a view, so the
// text must outlive the parser.
class JsonParser
{
public:
    explicit JsonParser(std::string_view text) : m_text(text) {}

    // The byte told in error is where the cursor stopped, counted from 0: "1 2" gives "text after
    // the value at byte 2".
    std::optional<JsonValue> parseWhole(std::string* error)
    {
        JsonValue value;
        skipBlanks();
        if (parseValue(value, 0))
        {
            skipBlanks();
            if (m_pos == m_text.size())
                return value;
            fail("text after the value");
        }
        if (error)
            *error = m_error + " at byte " + std::to_string(m_pos);
        return std::nullopt;
    }

private:
    // Returns false so that a caller can fail and return in one statement. The first message is
    // kept, being the nearest to the cause.
    bool fail(const char* why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    // Exactly the four blanks JSON allows; isspace would also take vertical tabs and form feeds.
    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    // Near the end of the text substr yields fewer characters, which then compare unequal. What
    // follows the word is left to the caller: "truex" passes here and is refused at the "x".
    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return fail("unknown word");
        m_pos += word.size();
        return true;
    }

    // Blanks must be skipped already and value be freshly made, since null and false rely on its
    // defaults. The outermost value has depth 0, so 65 nested empty arrays still pass (the
    // innermost has depth 64) and 66 do not.
    bool parseValue(JsonValue& value, int depth)
    {
        if (depth > kMaxJsonDepth)
            return fail("nested too deeply");
        if (m_pos >= m_text.size())
            return fail("missing value");
        switch (m_text[m_pos])
        {
        case '{':
            value.m_kind = JsonValue::Kind::Object;
            return parseObject(value, depth);
        case '[':
            value.m_kind = JsonValue::Kind::Array;
            return parseArray(value, depth);
        case '"':
            value.m_kind = JsonValue::Kind::String;
            return parseString(value.m_text);
        case 't':
            value.m_kind = JsonValue::Kind::Boolean;
            value.m_boolean = true;
            return literal("true");
        case 'f':
            value.m_kind = JsonValue::Kind::Boolean;
            return literal("false");
        case 'n':
            return literal("null");
        // Any other character lands here too; parseNumber refuses it with "value expected".
        default:
            value.m_kind = JsonValue::Kind::Number;
            return parseNumber(value.m_number);
        }
    }

    bool parseObject(JsonValue& value, int depth)
    {
        ++m_pos; // '{'
        skipBlanks();
        // The empty object is settled before the loop, because the loop demands a name after each
        // comma and so refuses {"a":1,}.
        if (m_pos < m_text.size() && m_text[m_pos] == '}')
        {
            ++m_pos;
            return true;
        }
        while (true)
        {
            skipBlanks();
            JsonValue::Member member;
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("member name expected");
            if (!parseString(member.first))
                return false;
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return fail("':' expected");
            ++m_pos;
            skipBlanks();
            if (!parseValue(member.second, depth + 1))
                return false;
            // A repeated name is not merged: both members stay.
            value.m_members.push_back(std::move(member));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '}')
            {
                ++m_pos;
                return true;
            }
            return fail("',' or '}' expected");
        }
    }

    // Works as parseObject does: in "[1,]" the "]" after the comma is taken for an item and
    // refused as "value expected".
    bool parseArray(JsonValue& value, int depth)
    {
        ++m_pos; // '['
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == ']')
        {
            ++m_pos;
            return true;
        }
        while (true)
        {
            skipBlanks();
            JsonValue item;
            if (!parseValue(item, depth + 1))
                return false;
            value.m_items.push_back(std::move(item));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == ']')
            {
                ++m_pos;
                return true;
            }
            return fail("',' or ']' expected");
        }
    }

    // The grammar is checked by hand first because from_chars alone would also take "inf", "nan"
    // and leading zeros.
    bool parseNumber(double& number)
    {
        // The JSON grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
        const size_t start = m_pos;
        const auto digits = [this]
        {
            const size_t first = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos > first;
        };
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        // A leading 0 ends the whole part, so "012" reads as 0 and the caller then stumbles over
        // the "1".
        if (m_pos < m_text.size() && m_text[m_pos] == '0')
            ++m_pos;
        else if (!digits())
            return fail("value expected");
        if (m_pos < m_text.size() && m_text[m_pos] == '.')
        {
            ++m_pos;
            if (!digits())
                return fail("digits expected after '.'");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E'))
        {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (!digits())
                return fail("digits expected in the exponent");
        }
        // from_chars expects "." whatever the locale. A number such as 1e999 is refused rather
        // than turned into infinity.
        const auto r = std::from_chars(m_text.data() + start, m_text.data() + m_pos, number);
        if (r.ec == std::errc::result_out_of_range)
            return fail("number out of range");
        return r.ec == std::errc() || fail("not a number");
    }

    // Four hex digits at m_pos; -1 when they are not.
    long hex4()
    {
        if (m_pos + 4 > m_text.size())
            return -1;
        long v = 0;
        for (size_t i = m_pos; i < m_pos + 4; ++i)
        {
            const char c = m_text[i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0)
                return -1;
            v = v * 16 + d;
        }
        // The cursor moves only after four good digits, so an error points at the first of them.
        // "00e9" gives 14 * 16 + 9 = 233.
        m_pos += 4;
        return v;
    }

    // Takes code points up to 0x10FFFF without surrogates, which parseUnicodeEscape ensures.
    // 0x20AC becomes E2 82 AC: its top 4 bits, then twice 6 bits.
    static void appendUtf8(std::string& out, std::uint32_t code)
    {
        if (code < 0x80)
            out.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    bool parseUnicodeEscape(std::string& out)
    {
        long code = hex4();
        if (code < 0)
            return fail("four hex digits expected after \\u");
        if (code >= 0xD800 && code < 0xDC00)
        {
            // A surrogate pair stands for one character beyond the basic plane; a lone half is
            // no character and becomes the replacement character.
            const size_t mark = m_pos;
            long low = -1;
            if (m_text.substr(m_pos, 2) == "\\u")
            {
                m_pos += 2;
                low = hex4();
            }
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (low >= 0xDC00 && low < 0xE000)
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            else
            {
                m_pos = mark;
                code = 0xFFFD;
            }
        }
        else if (code >= 0xDC00 && code < 0xE000)
            code = 0xFFFD;
        appendUtf8(out, static_cast<std::uint32_t>(code));
        return true;
    }

    // Reads member names as well as values, so escapes in names are decoded before any comparison.
    bool parseString(std::string& out)
    {
        ++m_pos; // opening quote
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and all
            // non-ASCII text would be refused.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\')
            {
                out.push_back(c);
                continue;
            }
            // A text ending in a backslash leaves the loop and fails as a string not closed.
            if (m_pos >= m_text.size())
                break;
            const char e = m_text[m_pos++];
            switch (e)
            {
            case '"':
            case '\\':
            case '/':
                out.push_back(e);
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u':
                if (!parseUnicodeEscape(out))
                    return false;
                break;
            default:
                return fail("unknown escape in a string");
            }
        }
        return fail("string not closed");
    }

    std::string_view m_text;
    // Never exceeds m_text.size(), which keeps substr from throwing.
    size_t m_pos = 0;
    std::string m_error;
};

// The tree owns its strings, so the text may go once this returns.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error)
{
    return JsonParser(text).parseWhole(error);
}

std::optional<std::string> jsonStringMember(std::string_view text, std::string_view name)
{
    // The whole text is parsed before the search, so an error behind the wanted member still gives
    // nullopt.
    const std::optional<JsonValue> root = parseJson(text);
    if (!root)
        return std::nullopt;
    // The first member of that name that holds a string: a later one counts when an earlier one
    // holds something else.
    std::optional<std::string> found;
    // The lambda is handed itself as self, as it cannot name itself while its type is being
    // deduced. The parser's depth limit bounds this recursion too.
    const auto walk = [&](const JsonValue& value, const auto& self) -> void
    {
        for (const JsonValue::Member& m : value.members())
        {
            if (found)
                return;
            // Depth comes before level: in {"b":{"a":"1"},"a":"2"} the search for "a" finds "1". A
            // match holding no string is searched inside as well.
            if (m.first == name && m.second.isString())
                found = m.second.text();
            else
                self(m.second, self);
        }
        for (const JsonValue& item : value.items())
        {
            if (found)
                return;
            self(item, self);
        }
    };
    walk(*root, walk);
    return found;
}

} // namespace mx::platform
