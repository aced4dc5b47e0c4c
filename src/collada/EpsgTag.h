#pragma once
// The EPSG code of a Collada file's coordinates, kept in the file's <asset> as
//     <extra id="epsg_data">
//       <technique profile="GIS">
//         <epsg_code>32636</epsg_code>
//         <description>EPSG:32636</description>
//       </technique>
//     </extra>
// The functions handle the file as text (no XML library); the two given ones write their progress
// and error lines to standard output only.

#include <string>

// The code in the file's first EPSG tag (anywhere in the file, each element on its own line,
// inside a "GIS" technique); -1 when the file is missing, is no Collada file, holds no tag, or
// the code is no integer.
int GetEPSGFromDAE(const std::string& DAEfile);

// Writes the EPSG tag with code EPSG into the file's <asset> (made when the file has none, before
// the first <library_...> or <scene>, else right after the root element's start), replacing an
// earlier tag; the rest of the file is kept byte for byte. False, with error set and the file
// unchanged, when it cannot be read or written or is no Collada file.
bool EmbedEPSGInDAE(const std::string& DAEfile, int EPSG, std::string& error);
// The same for callers that only report through standard output.
void EmbedEPSGInDAE(const std::string& DAEfile, int EPSG);

namespace mx::collada
{

// GetEPSGFromDAE without its lines on standard output, for callers that only need the code.
int epsgCodeOf(const std::string& daeFile);

} // namespace mx::collada
