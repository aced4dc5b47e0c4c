#pragma once
// Joins the panel code to the shell's calls: embedding panel data into exported Collada models
// and reading panel records back from Collada models that are opened or added.

#include <string>

namespace mx::panels
{

// Reads the panel records of a Collada file into panelsT and merges them into panels; records
// left out (store full, names too long) are reported in one message.
void readPanelsFromColladaFile(const std::string &colladaPath);

// Fills the shell hooks embedPanelsToDaeFile and readPanelsFromCollada.
void installPanelHooks();

} // namespace mx::panels
