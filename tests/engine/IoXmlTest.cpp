// The streaming XML reader under the Collada reader: the same tree whatever the size of the
// reads, the markup real files hold, and broken documents refused with their line.
#include "engine/io/ColladaXml.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace
{

using mx::engine::XmlNode;

// Describes a tree in one text, numbers included, so two trees compare as strings.
void describe(const XmlNode& n, std::string& out)
{
    out += "<" + n.name;
    for (const auto& [k, v] : n.attributes)
        out += " " + k + "=" + v;
    out += ">[" + n.text + "]";
    // NaN is unequal even to itself, so it is written as a word to let equal trees match. Other
    // numbers get six decimals, and smaller differences do not show.
    for (double d : n.numbers)
        out += std::isnan(d) ? " nan" : " " + std::to_string(d);
    for (std::uint32_t i : n.indices)
        out += " #" + std::to_string(i);
    out += " c" + std::to_string(n.commaNumbers) + " b" + std::to_string(n.badNumbers) +
           (n.badIndex ? " !" : "");
    // Children follow in document order inside the closing tag of their parent, so a child and a
    // sibling give different texts.
    for (const auto& c : n.children)
        describe(*c, out);
    out += "</" + n.name + ">";
}

// A missing tree gives an empty text, which no real tree does, so a failed read never equals an
// expected tree.
std::string describe(const XmlNode* n)
{
    std::string out;
    if (n)
        describe(*n, out);
    return out;
}

TEST(IoXml, FileReadInAnyBlockSizeGivesTheTreeOfTheWholeText)
{
    const std::string folder = std::string(MX_TEST_DATA_DIR) + "/engine/fuzz/dae/";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        std::string error;
        const auto whole = mx::engine::readXmlText(test::readFile(path), error);
        ASSERT_NE(whole, nullptr) << error;
        const std::string expected = describe(whole.get());
        // With a block of 1 every tag, entity, number and multi-byte character is cut at each of
        // its bytes; the larger sizes move the cuts elsewhere.
        for (std::size_t block : {1, 2, 3, 7, 64, 4096})
        {
            SCOPED_TRACE(block);
            EXPECT_EQ(describe(mx::engine::readXmlFile(path, error, block).get()), expected) << error;
        }
        ++files;
    }
    // Without this an empty folder would pass with nothing compared.
    EXPECT_GE(files, 10);
}

TEST(IoXml, MarkupOfRealFiles)
{
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE c [ <!ENTITY x \"y\"> ]>\n"
        "<c:COLLADA xmlns:c=\"ns\"><!-- a > comment -->"
        "<float_array id='a&amp;b' note=\"1 > 0\">1 2<!-- between -->.5 3,25\n<![CDATA[ 4 ]]> -1e400 "
        "nan</float_array>"
        "<p>0 1 -2 4294967296</p><vcount>3 x</vcount>"
        "<init_from> Textures\\D&#xE4;cher.jpg </init_from><ignored>text</ignored><empty/></c:COLLADA>";
    std::string error;
    const auto root = mx::engine::readXmlText(text, error);
    ASSERT_NE(root, nullptr) << error;
    // The returned root is a holder above the document element, so COLLADA is looked up as its
    // child.
    const XmlNode* collada = root->child("COLLADA"); // the prefix dropped
    ASSERT_NE(collada, nullptr);
    const XmlNode* numbers = collada->child("float_array");
    EXPECT_EQ(numbers->attribute("id"), "a&b");
    EXPECT_EQ(numbers->attribute("note"), "1 > 0");
    // The six are 1, 2.5, 3.25, the 4 from the CDATA section, and two that become NaN. Bad numbers
    // keep their place, so the ones after them do not shift.
    ASSERT_EQ(numbers->numbers.size(), 6u); // "2" and ".5" join across the comment
    EXPECT_EQ(numbers->numbers[0], 1.0);
    EXPECT_EQ(numbers->numbers[1], 2.5);
    EXPECT_EQ(numbers->numbers[2], 3.25); // a decimal comma
    EXPECT_EQ(numbers->numbers[3], 4.0);
    EXPECT_TRUE(std::isnan(numbers->numbers[4])); // out of range
    EXPECT_TRUE(std::isnan(numbers->numbers[5]));
    EXPECT_EQ(numbers->commaNumbers, 1u);
    EXPECT_EQ(numbers->badNumbers, 2u); // out of range and "nan"
    // -2 is negative and 4294967296 is one more than 32 bits hold, so both become the marker while
    // 0 and 1 stay.
    EXPECT_EQ(collada->child("p")->indices,
              (std::vector<std::uint32_t>{0, 1, mx::engine::kBadIndex, mx::engine::kBadIndex}));
    // A number out of range does not set the flag; the x in vcount, which is no number at all,
    // does.
    EXPECT_FALSE(collada->child("p")->badIndex);
    EXPECT_TRUE(collada->child("vcount")->badIndex);
    // The outer spaces are trimmed, and the character reference becomes the two UTF-8 bytes C3 A4.
    EXPECT_EQ(collada->child("init_from")->text, "Textures\\D\xC3\xA4"
                                                 "cher.jpg");
    // Text is kept for init_from but dropped here, while the element itself stays in the tree.
    EXPECT_EQ(collada->child("ignored")->text, "");
    EXPECT_NE(collada->child("empty"), nullptr);
}

TEST(IoXml, BrokenDocumentsAreRefusedWithTheirLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"<a>\n<b></a>", "line 2: </a> where </b> belongs"},
        {"<a>\n<b>", "line 2: the file ends inside <b>"},
        {"<a><!-- open", "the file ends inside markup"},
        {"<a x=1></a>", "bad attribute in <a>"},
        {"</a>", "</a> closes nothing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(mx::engine::readXmlText(c.text, error), nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string deep;
    // None of the 300 elements is closed, yet the message must name the depth: the limit has to
    // stop the reader before it reaches the end of the text.
    for (int i = 0; i < 300; ++i)
        deep += "<n>";
    std::string error;
    EXPECT_EQ(mx::engine::readXmlText(deep, error), nullptr);
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

} // namespace
