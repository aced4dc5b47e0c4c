#pragma once
// The element tree of a Collada document, read by a streaming XML reader of our own. Big number
// lists (<float_array>, <p>, <vcount>) are parsed while the file streams by and kept as numbers
// only, so a read needs little more memory than the mesh it yields; the text of other elements
// is kept only where the Collada reader looks at it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mx::engine
{

// An index that did not fit (negative or beyond 32 bits); never a valid position.
constexpr std::uint32_t kBadIndex = 0xFFFFFFFFu;

struct XmlNode
{
    std::string name; // local name, namespace prefix dropped
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;                   // only for elements whose text the reader uses
    std::vector<double> numbers;        // <float_array>; NaN for words that are not numbers
    std::vector<std::uint32_t> indices; // <p>, <vcount>, <h>
    std::size_t commaNumbers = 0;       // numbers written with a decimal comma ("1,5")
    std::size_t badNumbers = 0;         // words that are no number (NaN stored), "nan" and "inf"
    bool badIndex = false;              // an index list with a word that is no integer
    std::size_t line = 0;               // where the element starts, for messages
    std::vector<std::unique_ptr<XmlNode>> children;

    std::string_view attribute(std::string_view key) const;
    const XmlNode* child(std::string_view childName) const;
    template <typename F> void forEach(std::string_view childName, F f) const
    {
        for (const auto& c : children)
            if (c->name == childName)
                f(*c);
    }
    // First element of that name anywhere below, depth first.
    const XmlNode* find(std::string_view childName) const;
};

// Numbers of a short text ("1 0 0 1", "0,5"), decimal commas read as points; words that are no
// number give NaN.
std::vector<double> parseNumberText(std::string_view text);

// Reads a document held in memory or a file. UTF-16 documents are read as such; text that is
// not UTF-8 is taken as Latin-1. nullptr with error set (text for the user, with the line)
// when the XML is broken.
std::unique_ptr<XmlNode> readXmlText(std::string_view text, std::string& error);
std::unique_ptr<XmlNode> readXmlFile(const std::string& path, std::string& error);
// The same with reads of blockBytes (tests read with tiny blocks to reach every boundary).
std::unique_ptr<XmlNode> readXmlFile(const std::string& path, std::string& error, std::size_t blockBytes);

} // namespace mx::engine
