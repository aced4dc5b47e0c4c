#pragma once
// A small reader of JSON texts (RFC 8259) as web services answer them: the whole text becomes a
// tree of values, strings with their escapes decoded to UTF-8. Texts that are not JSON are
// refused whole, and nesting deeper than kMaxJsonDepth is refused, so a hostile answer can
// neither be half read nor exhaust the stack.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mx::platform
{

constexpr int kMaxJsonDepth = 64;

class JsonValue
{
public:
    enum class Kind
    {
        Null,
        Boolean,
        Number,
        String,
        Array,
        Object
    };
    using Member = std::pair<std::string, JsonValue>;

    Kind kind() const { return m_kind; }
    bool isString() const { return m_kind == Kind::String; }
    // The decoded text of a string; "" for any other kind.
    const std::string& text() const { return m_text; }
    double number() const { return m_number; }
    bool boolean() const { return m_boolean; }
    // The items of an array; empty for any other kind.
    const std::vector<JsonValue>& items() const { return m_items; }
    // The members of an object in the order of the text; empty for any other kind.
    const std::vector<Member>& members() const { return m_members; }
    // The first member of an object with this name; nullptr when there is none.
    const JsonValue* member(std::string_view name) const;

private:
    friend class JsonParser;
    Kind m_kind = Kind::Null;
    bool m_boolean = false;
    double m_number = 0;
    std::string m_text;
    std::vector<JsonValue> m_items;
    std::vector<Member> m_members;
};

// The value of the whole text (blanks around it allowed). nullopt when the text is not JSON;
// error (may be null) then says where and why.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error = nullptr);

// The string value of the first member named name anywhere in the text (depth first, in the
// order of the text); nullopt when the text is not JSON or no such member holds a string.
std::optional<std::string> jsonStringMember(std::string_view text, std::string_view name);

} // namespace mx::platform
