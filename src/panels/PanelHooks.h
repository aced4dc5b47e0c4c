#pragma once
// Joins the panel code to the model events: embedding panel data into exported Collada models
// and reading panel records back from Collada models that are opened or added.

#include <string>

namespace mx::panels
{

// Reads the panel records of a Collada file into panelsT and merges them into panels; records
// left out (store full, names too long) are reported in one message.
void readPanelsFromColladaFile(const std::string& colladaPath);

// Joins the model events colladaModelRead (reads the panels back), modelOpened (the store as the
// model brought it counts as kept) and colladaWritten (embeds the panels' data in the written
// file when there are panels) under the name "panels".
void joinModelEvents();

} // namespace mx::panels
