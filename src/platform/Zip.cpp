#include "platform/Zip.h"

#include "platform/AtomicWrite.h"
#include "platform/Paths.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

struct ArchiveCloser
{
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

std::string normalizedName(std::string name)
{
    for (char &c : name)
        if (c == '\\')
            c = '/';
    return name;
}

bool isLinkEntry(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// True when path lies inside root after every link on the way is followed.
bool staysInside(const fs::path &root, const fs::path &path)
{
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    const auto mismatch = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return mismatch.first == root.end();
}

bool extractEntry(zip_t *archive, zip_uint64_t index, const std::string &target, std::string &error)
{
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
    {
        error = std::string("Can not read archive entry: ") + zip_strerror(archive);
        return false;
    }
    const bool ok = writeAtomically(
        target,
        [file](std::FILE *out)
        {
            char buffer[1 << 16];
            zip_int64_t n;
            while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
                if (std::fwrite(buffer, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
                    return false;
            return n == 0;
        },
        error);
    zip_fclose(file);
    if (!ok && error.empty())
        error = "Can not unpack " + target;
    return ok;
}

} // namespace

bool isSafeEntryName(const std::string &rawName)
{
    const std::string name = normalizedName(rawName);
    if (name.empty() || name[0] == '/')
        return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    size_t start = 0;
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

bool unpackZip(const std::string &zipPath, const std::string &destFolder, std::string &error,
               std::vector<std::string> *written)
{
    int code = 0;
    Archive archive(zip_open(zipPath.c_str(), ZIP_RDONLY, &code));
    if (!archive)
    {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = "Can not open archive " + zipPath + ": " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Every entry is checked before anything is written, so a refused archive leaves no trace.
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const char *name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name)
        {
            error = "Damaged archive " + zipPath;
            return false;
        }
        if (!isSafeEntryName(name) || isLinkEntry(archive.get(), static_cast<zip_uint64_t>(i)))
        {
            error = "Refused archive " + zipPath + ": unsafe entry [" + name + "]";
            return false;
        }
    }
    if (!createFolders(destFolder, error))
        return false;
    std::error_code ec;
    const fs::path root = fs::canonical(destFolder, ec);
    if (ec)
    {
        error = "Can not use folder " + destFolder + ": " + ec.message();
        return false;
    }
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
        if (!createFolders(folder.string(), error))
            return false;
        if (isFolder)
            continue;
        if (fs::is_symlink(target, ec))
        {
            error = "Refused archive entry [" + name + "]: a link of that name exists";
            return false;
        }
        if (!extractEntry(archive.get(), static_cast<zip_uint64_t>(i), target.string(), error))
            return false;
        if (written)
            written->push_back(target.string());
    }
    return true;
}

bool packZip(const std::string &zipPath, const std::vector<ZipEntry> &entries, std::string &error)
{
    // The archive is built under a temporary name and renamed when libzip has written it whole.
    const std::string temp = zipPath + ".tmp" + std::to_string(::getpid());
    std::remove(temp.c_str());
    int code = 0;
    zip_t *archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
    {
        error = "Can not write archive " + zipPath;
        return false;
    }
    for (const auto &entry : entries)
    {
        zip_int64_t index = -1;
        if (!entry.name.empty() && entry.name.back() == '/')
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        else
        {
            zip_source_t *source =
                entry.sourcePath.empty()
                    ? zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0)
                    : zip_source_file(archive, entry.sourcePath.c_str(), 0, -1);
            if (source)
            {
                index =
                    zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                if (index < 0)
                    zip_source_free(source);
            }
        }
        if (index < 0)
        {
            error = "Can not add " + entry.name + " to " + zipPath + ": " + zip_strerror(archive);
            zip_discard(archive);
            std::remove(temp.c_str());
            return false;
        }
        if (entry.unixMode != 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             entry.unixMode << 16);
    }
    if (zip_close(archive) != 0)
    {
        error = "Can not write archive " + zipPath + ": " + zip_strerror(archive);
        zip_discard(archive);
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), zipPath.c_str()) != 0)
    {
        error = "Can not write archive " + zipPath;
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace mx::platform
