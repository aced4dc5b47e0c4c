// The JSON reader the web-service answers go through: string members found in document order
// with every escape decoded the same way, and texts that are not JSON refused whole.
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

// A row pairs a text and a key with the result expected from jsonStringMember. An empty value
// stands both for a key that is not found and for a text that is refused.
struct MemberCase
{
    const char* name;
    std::string json;
    const char* key;
    std::optional<std::string> value;
};

TEST(Json, StringMembersInDocumentOrderWithEscapesDecoded)
{
    // The texts are raw literals, so the reader itself meets the backslashes, while the expected
    // values hold the decoded bytes. The pair d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 =
    // 0x1F600, four bytes in UTF-8; a half without its partner becomes U+FFFD and the "!" after it
    // is kept. In the text cut short, "city" is complete before the cut and still must not be
    // returned. The control character's literal is split because \x01 would otherwise take the hex
    // digits "fa" into itself.
    const MemberCase cases[] = {
        {"plain", R"({"city": "Haifa", "countryName": "Israel"})", "countryName", "Israel"},
        {"no blank after the colon", R"({"city":"Haifa"})", "city", "Haifa"},
        {"every escape, \r kept", R"({"message": "a\"b\\c\/d\r\n\te\b\f"})", "message",
         "a\"b\\c/d\r\n\te\b\f"},
        {"\\u escapes to UTF-8", R"({"city": "K\u00f6ln \u20ac"})", "city", "K\xC3\xB6ln \xE2\x82\xAC"},
        {"surrogate pair", R"({"s": "\ud83d\ude00"})", "s", "\xF0\x9F\x98\x80"},
        {"lone surrogate", R"({"s": "\ud83d!"})", "s", "\xEF\xBF\xBD!"},
        {"nested, first in the text wins", R"({"a": {"city": "inner"}, "city": "outer"})", "city", "inner"},
        {"inside an array", R"([1, {"city": "x"}])", "city", "x"},
        {"the key's text as a value does not count", R"({"note": "city", "city": "Eilat"})", "city", "Eilat"},
        {"a number member is skipped for a later string", R"({"city": 3, "x": {"city": "Acre"}})", "city",
         "Acre"},
        {"missing", R"({"city": "Haifa"})", "locality", std::nullopt},
        {"not JSON", R"(city: "Haifa")", "city", std::nullopt},
        {"cut short", R"({"city": "Haifa", "countryName": "Isr)", "city", std::nullopt},
        {"text after the value", R"({"city": "Haifa"} trailing)", "city", std::nullopt},
        {"raw control character",
         "{\"city\": \"Hai\x01"
         "fa\"}",
         "city", std::nullopt},
        {"bad escape", R"({"city": "\q"})", "city", std::nullopt},
    };
    for (const MemberCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mx::platform::jsonStringMember(c.json, c.key), c.value);
    }
}

TEST(Json, ValuesOfEveryKindAndNestingWithinBounds)
{
    // Blanks before and after the outer value are allowed, unlike other trailing text.
    const auto value = mx::platform::parseJson(R"( {"n": -1.5e2, "t": true, "f": false, "z": null,
                                                    "a": [0, "x"], "o": {}} )");
    // Stops the test here on a refusal, since the lines below dereference the result.
    ASSERT_TRUE(value);
    ASSERT_EQ(value->members().size(), 6u);
    EXPECT_DOUBLE_EQ(value->member("n")->number(), -150.0);
    EXPECT_TRUE(value->member("t")->boolean());
    EXPECT_FALSE(value->member("f")->boolean());
    EXPECT_EQ(value->member("z")->kind(), mx::platform::JsonValue::Kind::Null);
    EXPECT_EQ(value->member("a")->items().at(1).text(), "x");
    EXPECT_EQ(value->member("o")->kind(), mx::platform::JsonValue::Kind::Object);
    // An absent member is a null pointer, distinct from a member holding JSON null.
    EXPECT_EQ(value->member("none"), nullptr);

    // 1e999 is well-formed JSON but lies beyond the range of a double.
    for (const char* bad : {"01", "1.", "-", "+1", "1e", "[1,]", "{\"a\" 1}", "", "nul", "1e999"})
    {
        SCOPED_TRACE(bad);
        // Fresh for each text, so a message left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(mx::platform::parseJson(bad, &error));
        EXPECT_FALSE(error.empty());
    }
    // A hostile answer nested without end is refused, not followed down the stack.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    std::string error;
    EXPECT_FALSE(mx::platform::parseJson(deep, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos);
    // Exactly kMaxJsonDepth nested arrays are still accepted: the bound is inclusive.
    const std::string fine =
        std::string(mx::platform::kMaxJsonDepth, '[') + std::string(mx::platform::kMaxJsonDepth, ']');
    EXPECT_TRUE(mx::platform::parseJson(fine));
}

} // namespace
