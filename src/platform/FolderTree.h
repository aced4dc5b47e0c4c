#pragma once
// Folders walked without following links. Inside the open model's folder the program writes its
// panels, shadings, reports, measurements and pictures; a link planted in place of one of those
// sub-folders ("Reports", "PANELS/SHADING") would carry them into the folder it points to and
// replace files there, so below the model's folder every folder on the way must be a real one.
// Work folders are removed without following a link, at the top or anywhere inside.

#include <string>
#include <string_view>

namespace mx::platform
{

// Sets the folder below which no folder on the way to a written file or a made folder may be a
// link: the open model's folder. The folder itself may be reached through links the user made
// (a models folder linked to another disk); only the folders inside it are checked. Empty: none.
void guardFolderTree(const std::string& folder);
// The folder set by guardFolderTree (as given), or "".
std::string guardedFolderTree();

// Opens folder for the *at() system calls: a read-only descriptor the caller closes. Inside the
// guarded tree a link standing in place of any folder below the tree's own is refused (-1, error
// names the linked folder, errno ELOOP); outside it links are followed as the system does. -1
// with error (and errno) set also when the folder cannot be opened.
int openFolder(const std::string& folder, std::string& error);

// Creates folder with its missing parents; inside the guarded tree each one is made and entered
// without following a link. True when it exists afterwards; false with error otherwise.
bool makeFolderTree(const std::string& folder, std::string& error);

// True when a folder on the way to path inside the guarded tree is a link; error then names it.
// For outputs that a library or an outside program opens by name (libzip, GDAL, ffmpeg).
bool linkedFolderOnTheWay(const std::string& path, std::string& error);

// Removes the file (or the link) at path; inside the guarded tree nothing is removed through a
// linked folder on the way. True when nothing stands at path afterwards.
bool removeFile(const std::string& path);

// Removes what stands at path: a folder with everything in it, a file, or a link. A link, at path
// or anywhere inside, is removed itself and what it points to stays as it was; a trailing "/" on
// path changes nothing. True when nothing stands at path afterwards (a missing path included);
// false, with error set, when something could not be removed, or for "/" and "".
bool removeTree(const std::string& path, std::string& error);

// True when path lies inside folder once every link on the way is followed; false when either
// cannot be resolved.
bool liesInFolderTree(const std::string& path, const std::string& folder);

// The file a received file names, taken only from inside tree: name ("\\" read as "/") relative to
// folder, or absolute, found without regard to case. Its path as found when it exists and lies
// inside tree once every link on the way is followed (so neither "../" nor a link leads out of
// it); empty otherwise, with error set (the cause, without the name): missing, or outside.
std::string resolveInFolderTree(std::string_view name, const std::string& folder, const std::string& tree,
                                std::string& error);

} // namespace mx::platform
