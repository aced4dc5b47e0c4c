#pragma once
// What an open puts over the 3D view: the measure list's look, the logo, the north arrow and the
// maker's decal. The north-arrow and decal pictures are made in code the first time.

// Writes the north-arrow (NORTHARROW) and maker-decal (KORVELDECAL) pictures when they are
// missing, each through a temporary file.
void PrepareNorthArrow();

namespace mx::models
{

// Sets the measure list's look and adds the decals whose pictures exist (the north arrow also
// turns on engine flag 308).
void dressView();

} // namespace mx::models
