/*
 * Reads and writes ZIP archives through libzip. Unpacking makes two passes over one open handle:
 * checkEntries walks the whole directory and adds up sizes, then unpackZip makes folders and
 * streams each file through writeAtomically, while one ProgressCount carries the byte count and
 * the stop flag from entry to entry. An unpack into a new folder is accompanied by a locked record
 * file, whose lock later tells removeUnfinishedUnpacks a live run from a dead one. Packing only
 * queues entries on a handle in a staging folder; their bytes are read and compressed in
 * zip_close, and the finished archive is then moved into place.
 */
#include "platform/Zip.h"

#include "platform/AtomicWrite.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "platform/Staging.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

// Gives the handle up with zip_discard, which writes nothing back; openArchive opens archives
// read-only, so there is nothing to save.
struct ArchiveCloser
{
    void operator()(zip_t* archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// The check and the extraction both take names through here, so "a\..\b" is judged as "a/../b",
// the same path that would be made from it.
std::string normalizedName(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

// On Unix entries the upper 16 bits of the external attributes hold the file mode: 0xA1FF0000 >>
// 16 is 0xA1FF, octal 0120777, a symbolic link. For other systems those bits have no such meaning,
// hence the test of system.
bool isLinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// True when path lies inside root after every link on the way is followed.
bool staysInside(const fs::path& root, const fs::path& path)
{
    std::error_code ec;
    // weakly_canonical resolves the part that exists and only normalises the rest, so a target not
    // made yet can be tested too. root must already be canonical, or the comparison fails for
    // paths that are inside.
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    // Compares whole path components: /a/bc is not inside /a/b, though it begins with the same
    // characters. root itself counts as inside.
    const auto mismatch = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return mismatch.first == root.end();
}

// Bytes unpacked so far against the archive's total, reported as a percentage when it changes.
struct ProgressCount
{
    // Only a reference, so the caller's function must outlive this object. It may be empty; add
    // then counts without reporting and never stops.
    const ZipProgress& report;
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    // -1 is no percentage, so a first result of 0 is reported as well.
    int lastPercent = -1;
    // Lets extractEntry tell a stop asked for by the caller from a failed write.
    bool stopped = false;

    bool add(std::uint64_t bytes)
    {
        done += bytes;
        // With total 1000 and done 255 this gives 25. A total of 0 counts as finished and avoids
        // dividing by zero.
        const int percent =
            total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
        if (report && percent != lastPercent)
        {
            lastPercent = percent;
            stopped = !report(percent);
        }
        return !stopped;
    }
};

// The size the archive states for an entry; false when it does not state one.
bool statedSize(zip_t* archive, zip_uint64_t index, std::uint64_t& size)
{
    zip_stat_t info;
    zip_stat_init(&info);
    // libzip marks in valid which fields it has filled; size means nothing without its bit.
    if (zip_stat_index(archive, index, 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
        return false;
    size = info.size;
    return true;
}

// Streams one entry to target. The callback returns false to abandon the file, whether for a read
// error, a full disk, too many bytes or a stop; the flags left behind then choose the message.
bool extractEntry(zip_t* archive, zip_uint64_t index, const std::string& target, ProgressCount& count,
                  std::string& error)
{
    std::uint64_t stated = 0;
    if (!statedSize(archive, index, stated))
    {
        error = "Damaged archive: no size for " + target;
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
    {
        error = std::string("Can not read archive entry: ") + zip_strerror(archive);
        return false;
    }
    bool tooLong = false;
    const bool ok = writeAtomically(
        target,
        [&](std::FILE* out)
        {
            char buffer[1 << 16];
            std::uint64_t written = 0;
            zip_int64_t n;
            while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            {
                written += static_cast<std::uint64_t>(n);
                // An entry that unpacks to more than the archive says would fill the disk unchecked.
                if (written > stated)
                {
                    tooLong = true;
                    return false;
                }
                if (std::fwrite(buffer, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
                    return false;
                if (!count.add(static_cast<std::uint64_t>(n)))
                    return false;
            }
            // zip_fread gives 0 at the end of the entry and a negative number on an error, so only
            // a complete read counts as success.
            return n == 0;
        },
        error);
    zip_fclose(file);
    // A stop or an overlong entry replaces whatever text writeAtomically left, because it is the
    // real cause. The general message is used only when no other was set.
    if (count.stopped)
        error = "Unpacking stopped";
    else if (tooLong)
        error = "Damaged archive: " + target + " unpacks to more than the archive states";
    else if (!ok && error.empty())
        error = "Can not unpack " + target;
    return ok;
}

// Returns null with error set on failure. No handle exists then to ask for the reason, so the text
// is made from the bare code in a temporary zip_error_t, which needs zip_error_fini.
Archive openArchive(const std::string& zipPath, std::string& error)
{
    int code = 0;
    Archive archive(zip_open(zipPath.c_str(), ZIP_RDONLY, &code));
    if (!archive)
    {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = "Can not open archive " + zipPath + ": " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
    }
    return archive;
}

// Every entry is checked before anything is written, so a refused archive leaves no trace.
bool checkEntries(zip_t* archive, const std::string& zipPath, ZipContents& contents, std::string& error,
                  std::uint64_t blockBytes = 4096)
{
    // The sums below are added to, so a structure used before must start from zero.
    contents = {};
    if (blockBytes == 0)
        blockBytes = 4096;
    // A set, because many entries share folders and each folder may count only once.
    std::set<std::string> folders;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive, index, 0);
        std::uint64_t size = 0;
        if (!name || !statedSize(archive, index, size))
        {
            error = "Damaged archive " + zipPath;
            return false;
        }
        if (!isSafeEntryName(name) || isLinkEntry(archive, index))
        {
            error = "Refused archive " + zipPath + ": unsafe entry [" + name + "]";
            return false;
        }
        contents.unpackedBytes += size;
        const std::string path = normalizedName(name);
        // Collects every leading folder of the name: "a/b/c.txt" adds "a" and "a/b", and the
        // folder entry "a/" adds "a". Folders without an entry of their own are counted this way
        // too.
        for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            folders.insert(path.substr(0, slash));
        if (!path.ends_with('/'))
        {
            ++contents.files;
            // Rounds up to whole blocks: 5000 bytes in blocks of 4096 are 1 + 1 blocks, 8192
            // bytes. An empty file takes none.
            contents.diskBytes += (size / blockBytes + (size % blockBytes ? 1 : 0)) * blockBytes;
        }
    }
    contents.folders = folders.size();
    contents.diskBytes += contents.folders * blockBytes;
    return true;
}

// The record of an unpack in progress: the folder's path and its device and inode, so that only
// the folder made for the unpack is ever removed for it. The record stays locked while the unpack
// runs; a record that can be locked belongs to a run that ended without finishing.
struct UnpackRecord
{
    std::string file;
    // -1 means that no record is held, and the destructor then touches nothing, not even a file of
    // that name.
    int fd = -1;

    ~UnpackRecord()
    {
        if (fd < 0)
            return;
        // The name goes while the lock is still held; closing first would let another process lock
        // the record and take the folder for an abandoned one.
        std::remove(file.c_str());
        ::close(fd);
    }
};

// Works as far as it can: when the record can not be made, fd stays -1 and the unpack goes on
// without one. folder must end with "/".
void startRecord(UnpackRecord& record, const std::string& workFolder, const std::string& folder)
{
    struct stat info
    {
    };
    // Without its final "/", so that the folder itself is looked at, never what a link there names.
    const std::string named = folder.substr(0, folder.find_last_not_of('/') + 1);
    if (workFolder.empty() || ::lstat(named.c_str(), &info) != 0)
        return;
    // "/data/tmp_ab12cd/" gives the leaf "tmp_ab12cd" and so the record "tmp_ab12cd.unpacking" in
    // workFolder.
    std::string leaf = folder.substr(0, folder.size() - 1);
    leaf = leaf.substr(leaf.find_last_of('/') + 1);
    record.file = withTrailingSlash(workFolder) + leaf + ".unpacking";
    // O_EXCL refuses a name already taken, so another run's record is never overwritten. O_CLOEXEC
    // keeps started programs from inheriting the descriptor, which would hold the lock after this
    // process ends.
    record.fd = ::open(record.file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (record.fd < 0)
        return;
    const std::string text =
        folder + "\n" + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + "\n";
    // Locked before the text is written, so a record that names a folder is already held. fsync
    // puts it on disk before the first entry is unpacked.
    if (::flock(record.fd, LOCK_EX) != 0 ||
        ::write(record.fd, text.data(), text.size()) != ssize_t(text.size()) || ::fsync(record.fd) != 0)
    {
        std::remove(record.file.c_str());
        ::close(record.fd);
        record.fd = -1;
    }
}

} // namespace

bool isSafeEntryName(const std::string& rawName)
{
    const std::string name = normalizedName(rawName);
    if (name.empty() || name[0] == '/')
        return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    size_t start = 0;
    // Looks at each component between slashes, so "a/.." is refused while "a..b" passes. With <= a
    // trailing "/" yields one last empty component, and start then passes the end.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool inspectZip(const std::string& zipPath, ZipContents& contents, std::string& error,
                std::uint64_t blockBytes)
{
    const Archive archive = openArchive(zipPath, error);
    return archive && checkEntries(archive.get(), zipPath, contents, error, blockBytes);
}

bool unpackZip(const std::string& zipPath, const std::string& destFolder, std::string& error,
               std::vector<std::string>* written, const ZipProgress& progress)
{
    const Archive archive = openArchive(zipPath, error);
    ZipContents contents;
    // Checks the same open handle that is unpacked below; the loop relies on it for names that are
    // present, not empty and not absolute.
    if (!archive || !checkEntries(archive.get(), zipPath, contents, error))
        return false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::error_code ec;
    // A link standing in the destination's place would carry the whole archive elsewhere.
    std::string destination = destFolder;
    // With a trailing "/" the system would follow the link and report the folder behind it. A lone
    // "/" is kept.
    while (destination.size() > 1 && destination.back() == '/')
        destination.pop_back();
    if (fs::is_symlink(fs::symlink_status(destination, ec)))
    {
        error = "Refused to unpack into " + destFolder + ": it is a link";
        return false;
    }
    if (!createFolders(destFolder, error))
        return false;
    // Must come after createFolders, since canonical fails for a path that does not exist.
    const fs::path root = fs::canonical(destFolder, ec);
    if (ec)
    {
        error = "Can not use folder " + destFolder + ": " + ec.message();
        return false;
    }
    ProgressCount done{progress, contents.unpackedBytes};
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const std::string name = normalizedName(zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0));
        const fs::path target = root / name;
        const bool isFolder = name.back() == '/';
        const fs::path folder = isFolder ? target : target.parent_path();
        // A link already inside the target folder must not lead an entry out of it.
        if (!staysInside(root, folder) || !staysInside(root, target))
        {
            error = "Refused archive entry [" + name + "]: it leads outside " + destFolder;
            return false;
        }
        // Needed for files as well, as an archive need not hold entries for its folders.
        if (!createFolders(folder.string(), error))
            return false;
        if (isFolder)
            continue;
        // staysInside lets a link pass when it points elsewhere within root; this refuses it.
        if (fs::is_symlink(target, ec))
        {
            error = "Refused archive entry [" + name + "]: a link of that name exists";
            return false;
        }
        // Files unpacked before a failure stay where they are; unpackZipIntoNewFolder removes them
        // with its folder.
        if (!extractEntry(archive.get(), static_cast<zip_uint64_t>(i), target.string(), done, error))
            return false;
        if (written)
            written->push_back(target.string());
    }
    // Archives of folders or empty files alone never reach ProgressCount::add, so the end is
    // reported here. The answer no longer matters.
    if (progress)
        progress(100);
    return true;
}

std::string unpackZipIntoNewFolder(const std::string& zipPath, const std::string& parentFolder,
                                   const std::string& prefix, const std::string& workFolder,
                                   std::string& error, const ZipProgress& progress)
{
    ZipContents contents;
    // Checked before the folder is made, so a refused archive does not create one.
    if (!inspectZip(zipPath, contents, error))
        return {};
    const std::string folder = makeUniqueFolder(parentFolder, prefix, error);
    if (folder.empty())
        return {};
    // Lives until the function returns, so the lock also covers removeTree after a failure.
    UnpackRecord record;
    startRecord(record, workFolder, folder);
    if (unpackZip(zipPath, folder, error, nullptr, progress))
        return folder;
    // Takes the clean-up's own message, so that error keeps the reason the unpack failed.
    std::string ignored;
    removeTree(folder, ignored);
    return {};
}

int removeUnfinishedUnpacks(const std::string& workFolder)
{
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string record = it->path().string();
        if (it->path().extension() != ".unpacking")
            continue;
        const int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) // still unpacking in a running process
        {
            ::close(fd);
            continue;
        }
        // Opened by name after locking: if the other run finished and removed its record
        // meanwhile, reading fails and no folder is touched.
        std::ifstream in(record);
        std::string folder;
        unsigned long long device = 0, inode = 0;
        std::getline(in, folder);
        in >> device >> inode;
        struct stat info
        {
        };
        // An empty path or "/" becomes empty here and is turned down below.
        const std::string named = folder.substr(0, folder.find_last_not_of('/') + 1);
        // Device and inode must match too, so another folder made later at the same path is left
        // alone; lstat keeps a link from standing in for it.
        if (in && !named.empty() && ::lstat(named.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_dev == device && info.st_ino == inode)
        {
            std::string removeError;
            if (removeTree(folder, removeError))
                ++removed;
        }
        std::remove(record.c_str());
        ::close(fd);
    }
    return removed;
}

namespace
{

// What the packing callbacks of libzip share: the caller's progress and whether it stopped.
// Deflate at zlib's usual level: the highest takes several times as long for a percent or two.
constexpr zip_uint32_t kDeflateLevel = 6;

// Pictures whose format is compressed already; deflating them again costs time and gains nothing,
// so they are stored as they are.
bool isCompressedPicture(const std::string& name)
{
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".jp2", ".ecw"};
    // Finds the last dot or slash, whichever comes later, so the dot in "a.png/readme" is not
    // taken for an extension.
    const std::size_t dot = name.find_last_of("./");
    if (dot == std::string::npos || name[dot] != '.')
        return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

// libzip keeps a pointer to this during packing, so it must live until zip_close has returned.
struct PackProgress
{
    const ZipProgress& report;
    int lastPercent = -1;
    bool stopped = false;
};

// done runs from 0 to 1, so 0.5 is reported as 50. After a stop the caller is not asked again.
void onPackProgress(zip_t*, double done, void* state)
{
    auto* p = static_cast<PackProgress*>(state);
    const int percent = static_cast<int>(done * 100.0);
    if (!p->stopped && percent != p->lastPercent)
    {
        p->lastPercent = percent;
        p->stopped = !p->report(percent);
    }
}

// A nonzero answer makes zip_close fail, which packZip then reports as "Cancelled".
int onPackCancel(zip_t*, void* state)
{
    return static_cast<PackProgress*>(state)->stopped ? 1 : 0;
}

} // namespace

bool packZip(const std::string& zipPath, const std::vector<ZipEntry>& entries, std::string& error,
             const ZipProgress& progress)
{
    // A linked folder on the way is refused before the work.
    if (linkedFolderOnTheWay(zipPath, error))
        return false;
    // libzip writes by name: the archive is built in a staging folder of the program's own and
    // moved into place through the checked folder once libzip has written it whole.
    StagingFolder staging;
    if (staging.path().empty())
    {
        error = "Can not write archive " + zipPath + ": " + staging.error();
        return false;
    }
    const std::string temp = staging.path() + fileNameOf(zipPath);
    int code = 0;
    zip_t* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
    {
        error = "Can not write archive " + zipPath;
        return false;
    }
    PackProgress packProgress{progress};
    if (progress)
    {
        zip_register_progress_callback_with_state(archive, 0.01, onPackProgress, nullptr, &packProgress);
        zip_register_cancel_callback_with_state(archive, onPackCancel, nullptr, &packProgress);
    }
    for (const auto& entry : entries)
    {
        zip_int64_t index = -1;
        const bool isFolder = !entry.name.empty() && entry.name.back() == '/';
        if (isFolder)
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        else
        {
            // libzip does not copy the buffer (the last 0 also leaves it unfreed) and reads it in
            // zip_close, so entries must stay unchanged until then. For a file, -1 means up to its
            // end.
            zip_source_t* source =
                entry.sourcePath.empty()
                    ? zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0)
                    : zip_source_file(archive, entry.sourcePath.c_str(), 0, -1);
            if (source)
            {
                // A later file of the same name replaces the earlier one. The archive owns the
                // source only once this succeeds; otherwise it must be freed here.
                index =
                    zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                if (index < 0)
                    zip_source_free(source);
            }
        }
        const bool stored = isCompressedPicture(entry.name);
        if (index < 0 || (!isFolder && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                                stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                                stored ? 0 : kDeflateLevel) != 0))
        {
            error = "Can not add " + entry.name + " to " + zipPath + ": " + zip_strerror(archive);
            zip_discard(archive);
            std::remove(temp.c_str());
            return false;
        }
        // Puts the mode where isLinkEntry looks for it: 0100644 is 0x81A4 and is stored as
        // 0x81A40000.
        if (entry.unixMode != 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             entry.unixMode << 16);
    }
    // The real work happens here, including the progress and cancel callbacks. A failed zip_close
    // leaves the handle open, so its message is read first and the handle discarded after.
    if (zip_close(archive) != 0)
    {
        error = packProgress.stopped ? std::string("Cancelled")
                                     : "Can not write archive " + zipPath + ": " + zip_strerror(archive);
        zip_discard(archive);
        std::remove(temp.c_str());
        return false;
    }
    // libzip has written only temp so far, so an earlier failure leaves an older archive at
    // zipPath as it was.
    if (!moveIntoPlace(temp, zipPath, error))
    {
        staging.keepWhileHolding(temp);
        return false;
    }
    return true;
}

} // namespace mx::platform
