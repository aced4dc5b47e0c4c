#pragma once
// Path helpers: folder strings end in "/", paths written on Windows become "/" paths, and
// folders are made with all their missing parents.

#include <string>

namespace mx::platform
{

// The path made absolute against the current folder and normalised ("a/./b/../c" gives
// "<current>/a/c"), a trailing "/" kept; "" stays "". Paths enter the program through this, so
// every folder made from them, and every path handed to the desktop or written into a file, is
// absolute whatever the folder the program was started in.
std::string absolutePath(const std::string& path);

// The folder with exactly one trailing "/" (an empty folder stays empty).
std::string withTrailingSlash(std::string folder);
// The last path component ("a/b/c.obj" gives "c.obj"); "\" counts as a separator too.
std::string fileNameOf(const std::string& path);
// Everything up to and including the last separator ("a/b/c.obj" gives "a/b/"); "" without one.
std::string folderOf(const std::string& path);
// The path with its last "." suffix replaced by newExtension (which carries its own dot).
std::string changeExtension(const std::string& path, const std::string& newExtension);

// A path read from a file made on Windows: "\" becomes "/". A drive-letter or UNC path that
// does not exist here is taken as the referencing file's folder plus the path's file name (the
// name then found without regard to case when a file of another spelling is there).
std::string windowsPathToLocal(const std::string& path, const std::string& referencingFile);

// True when path names an existing regular file (links followed); false for "" or a folder.
bool isExistingFile(const std::string& path);

// Makes a new, empty folder parent + prefix + six random characters (never an existing folder or
// link) and returns it ending with "/"; empty, with error set, when it cannot be made.
std::string makeUniqueFolder(const std::string& parent, const std::string& prefix, std::string& error);

// Creates the folder and every missing parent (inside the open model's folder never through a
// link, see FolderTree.h). True when the folder exists afterwards; false, with error set, when it
// cannot be made (for example because a file of that name exists, or a linked folder is on the way).
bool createFolders(const std::string& folder, std::string& error);

} // namespace mx::platform
