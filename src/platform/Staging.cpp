/*
 * Gives each writer a private work folder that lives as long as its StagingFolder object. The
 * constructor takes the parent folder from a setting shared by the process and guarded by a mutex,
 * so setStagingParent affects only folders made later. Callers check path() before writing, and
 * call keepWhileHolding before destruction if a file must survive.
 */
#include "platform/Staging.h"

#include "platform/AtomicWrite.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace mx::platform
{

namespace
{

struct Parent
{
    std::mutex lock;
    std::string folder;
};

Parent& parent()
{
    static Parent p;
    return p;
}

std::string stagingParent()
{
    {
        // The returned string is copied while the lock is still held.
        const std::lock_guard<std::mutex> hold(parent().lock);
        if (!parent().folder.empty())
            return parent().folder;
    }
    std::error_code ec;
    return withTrailingSlash(std::filesystem::temp_directory_path(ec).string());
}

} // namespace

void setStagingParent(const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(parent().lock);
    parent().folder = withTrailingSlash(folder);
}

StagingFolder::StagingFolder()
{
    const std::string folder = temporaryNameBeside(stagingParent() + "staging");
    // Made for this writer alone: an existing entry of the name (even a link) is never taken over.
    if (::mkdir(folder.c_str(), 0700) != 0)
    {
        m_error = "Can not create the work folder " + folder + ": " + std::strerror(errno);
        return;
    }
    m_path = folder + "/";
}

void StagingFolder::keepWhileHolding(const std::string& file)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present. Once set, m_kept
    // stays set.
    m_kept = m_kept || std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

StagingFolder::~StagingFolder()
{
    if (m_path.empty() || m_kept)
        return;
    std::string ignored;
    removeTree(m_path, ignored);
}

} // namespace mx::platform
