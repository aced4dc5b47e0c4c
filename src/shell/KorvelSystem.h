#pragma once
// Folder, process and system helpers: picking and listing folders, creating, copying and
// deleting files and folders, unpacking archives, running outside programs, and what the
// system says about the process and its drive.

#include <cstdint>
#include <string>
#include <vector>

// The caption the folder browser shows; BrowseForFolder sets it on every call.
extern std::string BFW_Caption;

// The folder browser, starting at folder. On OK folder holds the chosen folder; afterwards a
// non-empty folder always ends in "/" (after a cancel too). createnewfolder allows making
// folders in the browser. True when a folder was chosen.
bool BrowseForFolder(std::string& folder, const std::string& title, bool createnewfolder,
                     const std::string& Caption);
// The same over a character buffer of at least 260 bytes; a chosen folder too long for it
// counts as not chosen.
bool BrowseForFolder(char* buf, const std::string& title, bool createnewfolder, const std::string& Caption);
// The folder-picking dialog; with a single selection Buf becomes the folder and "/".
bool BrowseForFolders(std::string& Buf, const std::string& Title, bool allowmultiselect);

// True when the folder holds at least one sub-folder whose name does not begin with ".".
bool HasSubdirs(const std::string& Buf);
// Asks whether to include sub-folders when there are any; false without asking otherwise.
bool UseSubdirectories(const std::string& Buf);

// Full names of the files matching folder + mask (letters compared without case), the
// sub-folders too with usesubdirectories. A missing folder shows "No [folder]" and gives none.
std::vector<std::string> Find_Files(const std::string& Path_WildCard, bool usesubdirectories);
// Path itself first when WildCard is "*.*" or Path contains it (without case), then the
// matching sub-folders (all levels with Include_SubDir), each ending in "/".
std::vector<std::string> Find_Directories(const std::string& Path, bool Include_SubDir,
                                          const std::string& WildCard);

// Creates the folder and its missing parents. True when it exists afterwards; false for a
// relative name, a file in the way or a place that cannot be written.
bool KorvelCreateDir(const std::string& DIR_IN);
// Copies one file, replacing the target only once the copy is complete; a link at the target is
// refused (false) and the file it points to stays as it was.
bool KorvelCopyFile(const std::string& from, const std::string& to);
// Copies a folder tree into To (made when missing); links in the tree are copied as links, and
// links inside To are never written through. False when From does not exist or a copy fails.
bool KorvelCopyDirectory(const std::string& From, const std::string& To);
// Deletes a folder with everything in it. A link, at Path itself (with or without a final "/") or
// anywhere inside, is removed and never followed: what it points to stays. True when the folder
// is gone afterwards, a missing folder included; false for the root folder.
bool KorvelDeleteDirectory(const std::string& Path);

// Unpacks every entry of the archive into DestFolder (empty: the archive's folder), keeping the
// stored folders. An archive with an entry that would land outside the folder is refused whole.
// False, with error set, for a damaged or refused archive.
bool UnzipFile(const std::string& ZipFilename, const std::string& DestFolder, std::string& error);

// Deletes the files of KORVEL_T not written today (sub-folders untouched); returns how many.
int Clean_KORVEL_T();

// Runs the command line (the program and its arguments, quotes grouping blanks; no shell is
// involved) and waits for its end. A program that cannot start, or ends abnormally, is shown
// with the caption of DisplayLastError and gives false; an exit code below 256 gives true.
// hide and Title concern console windows, which programs here do not get.
bool KorvelRunCommand(const std::string& commandLine, bool hide);
bool KorvelRunCommand(const std::string& commandLine, bool hide, const std::string& Title);

// True when the program runs with the super-user's rights.
bool IsAppRunningAsAdminMode();
// True when path (normally the executable) lies on a USB storage device, not an optical drive.
bool IsUsbStorageDevice(const std::string& path);
// File associations and Explorer settings have no equal here; both do nothing.
void AssociateFileAndFolder();
void ShowFileExtension();
// The largest run of unused address space of the process [bytes].
std::int64_t FindLargestSizeOfMemory();

// S with every occurrence of From replaced by To (case-sensitive); S itself when From is empty.
std::string KorvelStringReplace(const std::string& S, const std::string& From, const std::string& To);
// The first whole number in a name that begins with "P" ("P12_3" gives 12), else 0; never negative.
int GetFirstNumber(const std::string& input);
