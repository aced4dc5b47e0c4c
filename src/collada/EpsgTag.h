#pragma once
// The coordinate system of a Collada file's coordinates. Its EPSG code is kept in the file's
// <asset> as
//     <extra id="epsg_data">
//       <technique profile="GIS">
//         <epsg_code>32636</epsg_code>
//         <description>EPSG:32636</description>
//       </technique>
//     </extra>
// The functions handle the file as text (no XML library); the two given ones write their progress
// and error lines to standard output only.

#include <array>
#include <optional>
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

// The frame of a file's coordinates, kept beside the EPSG tag in its <asset>:
//     <extra id="frame_data">
//       <technique profile="GIS">
//         <project_offset>700000 3550000 0</project_offset>
//         <description>project coordinates = file coordinates + project_offset</description>
//       </technique>
//     </extra>
// A model whose offset file moves it from its file coordinates into its coordinate system writes
// that offset here, so the file's coordinates can be placed in a model of another frame.
// Writes the tag into the file's <asset>, replacing an earlier one; the rest of the file is kept
// byte for byte. False, with error set and the file unchanged, when it cannot be read or written
// or has no <asset>.
bool embedFrameTag(const std::string& daeFile, const std::array<double, 3>& projectOffset,
                   std::string& error);
// What the model export puts into its Collada output, in one read and one write of the file: the
// EPSG tag of epsgCode (when above 0 and the file has none), as EmbedEPSGInDAE writes it, and the
// frame tag, as embedFrameTag writes it. False, with error set and the file unchanged, when
// either cannot be put in or the file cannot be read or written.
bool tagExportedCollada(const std::string& daeFile, int epsgCode, const std::array<double, 3>& projectOffset,
                        std::string& error);
// The project_offset of the file's frame tag [m]; nullopt when the file's <asset> (within its first
// 64 KB) holds none or the tag does not hold three numbers.
std::optional<std::array<double, 3>> projectOffsetOf(const std::string& daeFile);

} // namespace mx::collada
