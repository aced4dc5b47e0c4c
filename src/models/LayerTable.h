#pragma once
// The program's copy of the engine's layer table: names in engine order, each layer's vertex
// range in one running count, and the totals.

#include <string>

// Rebuilds layerName, LayerFirstVertex and LayerLastVertex from the engine and returns the vertex
// total; layerCount gets the engine's layer count and faceCount the face total. Also sets JPG
// (the first layer's texture) and its grey and sepia variants GRAY and SEPIA. Layers past the
// table's 1000 rows are counted but not recorded.
int GetTotalVertices(int& layerCount, int& faceCount);

namespace mx::models
{

// The texture path with its extension replaced by suffix ("_GRAY.JPG", "_SEPIA.JPG").
std::string textureVariant(const std::string& texture, const std::string& suffix);

} // namespace mx::models
