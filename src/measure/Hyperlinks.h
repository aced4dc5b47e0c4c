#pragma once
// The files linked to billboards: "Hyperlinks.csv" in the model's measurements folder holds one
// line per billboard, its id followed by the linked paths in list order. A field holding a
// blank, a comma or a double quote is written in double quotes (inner quotes doubled); when a
// line is read, a blank outside quotes separates fields as a comma does. Ids compare without
// regard to case, and only the first line of an id counts.

#include <string>
#include <vector>

namespace mx::measure
{

// The fields of one line of the links file; a trailing CR is ignored.
std::vector<std::string> splitLinkFields(const std::string& line);
// One field as the links file stores it.
std::string quoteLinkField(const std::string& field);

// The paths stored for id in the links file file; empty when the file is missing or holds no
// line for id.
std::vector<std::string> readLinks(const std::string& file, const std::string& id);

// Stores links as the list of id: the first line of id (any case) is removed and the new line
// is appended at the end. The file is created when missing. False, with error set and the file
// unchanged, when it cannot be read or written.
bool saveLinks(const std::string& file, const std::string& id, const std::vector<std::string>& links,
               std::string& error);

// Appends each chosen path that is not yet in list (exact text); returns how many were added.
int appendNewLinks(std::vector<std::string>& list, const std::vector<std::string>& chosen);

// "Hyperlinks.csv" in the current model's measurements folder.
std::string hyperlinksFile();

// Appends to ListBox1 the paths stored for the billboard TheSymbolName.
void PopulateListBox(const std::string& TheSymbolName, std::vector<std::string>& ListBox1);
// Stores ListBox1 as the list of the billboard TheSymbolName. False, with error set and the
// stored lists unchanged, when the links file cannot be read or written.
bool SaveListBoxPopulation(const std::string& TheSymbolName, const std::vector<std::string>& ListBox1,
                           std::string& error);

} // namespace mx::measure
