/*
 * Loads a photo's overview on the owner's thread and feeds its finer tiles from worker threads
 * into a cache. want() compares the tiles in view with the cache, the bands being decoded and the
 * failed tiles, and puts one band into a single waiting slot. A worker takes it in workLoop(),
 * decodes it in runJob() and leaves the cut tiles in an inbox, which drain() empties into the
 * cache on the owner's thread. The mutex in Shared guards what both sides touch, while the cache,
 * grid and overview stay with the owner's thread. A generation number, raised by close(), tells
 * late tiles from current ones.
 */
#include "gis/PhotoPyramid.h"

#include "gis/JpegRegion.h"

#include <QImageReader>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace mx::gis
{

// One band of tiles of one level, decoded by a worker.
struct PhotoPyramid::Job
{
    // The job carries its own copies of path and scale, so a worker can go on reading while the
    // owner's thread clears m_path and m_grid.
    std::uint64_t generation = 0;
    std::string path;
    int scale8 = 8;
    int level = 0;
    QRect box;              // the band in level pixels: whole tiles
    std::set<TileKey> keys; // the tiles of the band to deliver
    // Set under the mutex but read without it between rows, hence atomic.
    std::atomic<bool> cancelled{false};
};

struct PhotoPyramid::Shared
{
    struct Delivery
    {
        std::uint64_t generation = 0;
        TileKey key;
        QImage tile;
    };
    std::mutex mutex;
    std::condition_variable changed;
    // A slot rather than a queue: a newer want() replaces a band no worker has taken yet, so fast
    // panning builds up no backlog.
    std::shared_ptr<Job> next; // the band waiting for a worker
    std::vector<std::shared_ptr<Job>> running;
    std::vector<Delivery> inbox; // decoded tiles on their way to the cache
    std::set<TileKey> failed;    // tiles of the open photo the codec could not decode
    // Counted up in startJobs() before the thread runs and down in workLoop() as it leaves.
    int workers = 0;
    // Set when a drain() is posted and cleared by the next one that runs, so many tiles can share
    // one event.
    bool drainPosted = false;
};

namespace
{

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// The first two bytes decide, FF D8 for a JPEG, not the file's extension. A file shorter than two
// bytes also takes the JPEG path.
bool startsLikeJpeg(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return true; // the JPEG reader names the reason the file cannot be opened
    unsigned char start[2] = {0, 0};
    const std::size_t got = std::fread(start, 1, 2, file);
    std::fclose(file);
    return got < 2 || (start[0] == 0xFF && start[1] == 0xD8);
}

std::string tooLargeText(const std::string& path, int width, int height, long long limit, bool tiled)
{
    char text[256];
    // A limit of 64,000,000 prints as 64 megapixels. The path has no fixed length, so it is added
    // outside this buffer.
    std::snprintf(text, sizeof text, "%d x %d pixels, more than the %lld megapixels shown%s", width, height,
                  limit / 1'000'000, tiled ? "" : " of a progressive JPEG or a picture other than JPEG");
    return "The photo " + quoted(path) + " has " + text + ". Use a smaller copy of the photo.";
}

bool loadJpeg(const std::string& path, PhotoGrid& grid, QImage& overview, std::string& damage,
              std::string& error)
{
    JpegHeader header;
    if (!readJpegHeader(path, header, error))
        return false;
    // A progressive JPEG must be read whole before its first row: it is decoded whole, once.
    const bool tiled = !header.progressive;
    const long long limit = tiled ? kMaxTiledPhotoPixels : kMaxWholePhotoPixels;
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, too much for a 32-bit int.
    if (static_cast<long long>(header.width) * header.height > limit)
    {
        error = tooLargeText(path, header.width, header.height, limit, tiled);
        return false;
    }
    // Scale 0 lets forPhoto() choose a reduced overview; 8 keeps full size, the one level a
    // progressive photo gets.
    grid = PhotoGrid::forPhoto(header.width, header.height, tiled, tiled ? 0 : 8);
    const PhotoLevel& level = grid.level(0);
    return decodeJpegRegion(path, level.scale8, QRect(0, 0, level.width_px, level.height_px), overview,
                            damage, error);
}

bool loadOtherFormat(const std::string& path, PhotoGrid& grid, QImage& overview, std::string& error)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false); // stored pixels, as the JPEG path shows them
    // The size is asked for before read(), so a picture over the limit is refused before its
    // pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid())
    {
        error = "The photo file " + quoted(path) + " is damaged or is no picture this program can show (" +
                reader.errorString().toStdString() + "). Copy the photo again from its source.";
        return false;
    }
    if (static_cast<long long>(size.width()) * size.height() > kMaxWholePhotoPixels)
    {
        error = tooLargeText(path, size.width(), size.height(), kMaxWholePhotoPixels, false);
        return false;
    }
    const QImage picture = reader.read();
    if (picture.isNull())
    {
        error = "The photo file " + quoted(path) + " cannot be decoded (" +
                reader.errorString().toStdString() + "). Copy the photo again from its source.";
        return false;
    }
    overview = picture.convertToFormat(QImage::Format_RGB32);
    grid = PhotoGrid::forPhoto(overview.width(), overview.height(), false, 8);
    return true;
}

} // namespace

PhotoPyramid::PhotoPyramid(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(kTileWorkers);
}

PhotoPyramid::~PhotoPyramid()
{
    {
        // The waiting band is dropped first, so a worker that finishes finds nothing more to take.
        // The lock ends before the wait below because workers need the mutex to leave.
        std::lock_guard lock(m_shared->mutex);
        m_shared->next.reset();
        for (const auto& job : m_shared->running)
            job->cancelled = true;
    }
    m_pool->waitForDone(); // the workers post to this object: none may outlive it
}

// The photo is loaded into locals and close() runs only after that succeeded, so a failure returns
// with the members untouched. Damage alone does not stop the opening; it is kept as a text.
bool PhotoPyramid::open(const std::string& path, std::string& error)
{
    error.clear();
    PhotoGrid grid;
    QImage overview;
    std::string damage;
    const bool loaded = startsLikeJpeg(path) ? loadJpeg(path, grid, overview, damage, error)
                                             : loadOtherFormat(path, grid, overview, error);
    if (!loaded)
        return false;
    close();
    m_open = true;
    m_path = path;
    m_grid = grid;
    m_overview = std::move(overview);
    if (!damage.empty())
        m_damage = "The photo file " + quoted(path) + " is damaged (" + damage +
                   "): part of the picture may be grey or wrong. Copy the photo again from its source.";
    return true;
}

void PhotoPyramid::close()
{
    {
        std::lock_guard lock(m_shared->mutex); // the workers read the generation under it
        ++m_generation;                        // tiles still on their way belong to the photo closed here
        m_shared->next.reset();
        for (const auto& job : m_shared->running)
            job->cancelled = true;
        // drainPosted is left alone: a drain() already posted still arrives and clears it itself.
        m_shared->inbox.clear();
        m_shared->failed.clear();
    }
    m_open = false;
    m_path.clear();
    m_damage.clear();
    m_grid = PhotoGrid();
    m_overview = QImage();
    m_cache.clear();
    m_wanted.clear();
}

void PhotoPyramid::want(const std::vector<TileKey>& tiles)
{
    m_wanted = tiles;
    if (!m_open)
        return;
    const std::set<TileKey> wanted(tiles.begin(), tiles.end());
    std::lock_guard lock(m_shared->mutex);
    std::set<TileKey> inFlight;
    // One tile still in view keeps its whole band going. A cancelled band may stop before its
    // tiles are sent, so they count as missing again.
    for (const auto& job : m_shared->running)
    {
        const bool stillWanted = std::any_of(job->keys.begin(), job->keys.end(),
                                             [&](const TileKey& key) { return wanted.count(key) != 0; });
        if (!stillWanted)
            job->cancelled = true;
        else if (!job->cancelled)
            inFlight.insert(job->keys.begin(), job->keys.end());
    }
    const auto needed = [&](const TileKey& key)
    { return !m_cache.contains(key) && inFlight.count(key) == 0 && m_shared->failed.count(key) == 0; };
    std::vector<TileKey> missing;
    std::copy_if(tiles.begin(), tiles.end(), std::back_inserter(missing), needed);
    // The waiting band was cut for an earlier view, so it goes even when nothing is missing now.
    m_shared->next.reset();
    if (missing.empty())
        return;

    // The mutex must be held through both calls: needed() reads the failed set, and startJobs()
    // changes the worker count.
    auto job = bandJob(missing, needed);
    m_shared->next = std::move(job);
    startJobs();
}

std::shared_ptr<PhotoPyramid::Job>
PhotoPyramid::bandJob(const std::vector<TileKey>& missing,
                      const std::function<bool(const TileKey&)>& needed) const
{
    // One band holds every missing tile and a ring around them: the codec reads the file from
    // its top down to the band's last row anyway, and the ring is ready when the view moves on.
    const int levelIndex = missing.front().level;
    const PhotoLevel& level = m_grid.level(levelIndex);
    int c0 = level.columns(), r0 = level.rows(), c1 = -1, r1 = -1;
    for (const TileKey& key : missing)
    {
        // A band lies in one level, that of the first missing tile.
        if (key.level != levelIndex)
            continue;
        c0 = std::min(c0, key.column);
        c1 = std::max(c1, key.column);
        r0 = std::min(r0, key.row);
        r1 = std::max(r1, key.row);
    }
    // Missing columns 3 to 4 in row 2 of a large level grow to columns 2 to 5 and rows 1 to 3, a
    // box of 2048 x 1536 pixels at (1024, 512).
    c0 = std::max(0, c0 - 1);
    r0 = std::max(0, r0 - 1);
    c1 = std::min(level.columns() - 1, c1 + 1);
    r1 = std::min(level.rows() - 1, r1 + 1);
    auto job = std::make_shared<Job>();
    job->generation = m_generation;
    job->path = m_path;
    job->scale8 = level.scale8;
    job->level = levelIndex;
    job->box = level.tileRect(c0, r0).united(level.tileRect(c1, r1));
    // Tiles of the box that are cached, in flight or failed get no key: their pixels are decoded
    // with the band but not sent.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (const TileKey key{levelIndex, c, r}; needed(key))
                job->keys.insert(key);
    return job;
}

void PhotoPyramid::startJobs()
{
    // With both workers busy nothing is started, since each looks at the waiting slot again before
    // it leaves.
    if (m_shared->workers >= kTileWorkers)
        return;
    ++m_shared->workers;
    m_pool->start([this] { workLoop(); });
}

void PhotoPyramid::workLoop()
{
    for (;;)
    {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(m_shared->mutex);
            job = std::move(m_shared->next);
            m_shared->next.reset();
            if (!job)
            {
                // The empty slot is seen and the count lowered under one lock. Otherwise want()
                // could fill the slot, still count this worker as busy and start none.
                --m_shared->workers;
                m_shared->changed.notify_all();
                return;
            }
            // Listed under the same lock that emptied the slot, so waitForWanted() does not take a
            // band in hand for no work left.
            m_shared->running.push_back(job);
        }
        runJob(*job);
        std::lock_guard lock(m_shared->mutex);
        std::erase(m_shared->running, job);
        m_shared->changed.notify_all();
    }
}

void PhotoPyramid::runJob(const Job& job)
{
    if (job.cancelled)
        return;
    const QRect box = job.box;
    const auto rowBytes = static_cast<std::size_t>(box.width()) * sizeof(QRgb);
    std::set<TileKey> delivered;
    // One tile row of the band at a time: tiles are cut and sent as soon as their rows are in.
    int bandTop = box.top();
    QImage band(box.width(), std::min(kTileSide_px, box.bottom() + 1 - bandTop), QImage::Format_RGB32);
    if (band.isNull())
        return; // no memory for it now: the tiles are asked for again on the next view change
    const auto deliverBand = [&]
    {
        // The box starts on a tile edge and bandTop moves on by whole tiles, so the division is
        // exact: 1024 / 512 gives row 2.
        const int row = bandTop / kTileSide_px;
        // QRect's right() and bottom() are the last pixel inside, hence this <= and the + 1 in the
        // sizes.
        for (int x = box.left(); x <= box.right(); x += kTileSide_px)
        {
            const TileKey key{job.level, x / kTileSide_px, row};
            if (job.keys.count(key) == 0)
                continue;
            // copy() gives the tile its own pixels, because the next tile row overwrites the band.
            QImage tile =
                band.copy(x - box.left(), 0, std::min(kTileSide_px, box.right() + 1 - x), band.height());
            std::lock_guard lock(m_shared->mutex);
            m_shared->inbox.push_back({job.generation, key, std::move(tile)});
            if (!m_shared->drainPosted)
            {
                m_shared->drainPosted = true;
                QMetaObject::invokeMethod(
                    this, [this] { drain(); }, Qt::QueuedConnection);
            }
            m_shared->changed.notify_all();
            delivered.insert(key);
        }
    };
    // Takes one decoded row, counted from the top of the box; returning false stops the decoding.
    const auto sink = [&](int row, const QRgb* pixels)
    {
        if (job.cancelled)
            return false;
        const int y = box.top() + row;
        std::memcpy(band.scanLine(y - bandTop), pixels, rowBytes);
        if (y - bandTop == band.height() - 1)
        {
            deliverBand();
            bandTop = y + 1;
            // A box 1100 rows high is read as 512, 512 and 76 rows, so only the last step needs a
            // new image. After the final row next is 0 and the band stays as it is.
            const int next = std::min(kTileSide_px, box.bottom() + 1 - bandTop);
            if (next > 0 && next != band.height())
                band = QImage(box.width(), next, QImage::Format_RGB32);
        }
        return !band.isNull();
    };
    std::string damage, error;
    // A false result without an error text, as opposed to one with a text, does not mark tiles as
    // failed.
    if (decodeJpegRows(job.path, job.scale8, box, sink, damage, error, [&] { return !job.cancelled; }) ||
        error.empty())
        return;
    // A band the codec cannot decode is not asked for again: the coarser picture stays there.
    std::lock_guard lock(m_shared->mutex);
    // Keys do not name their photo, so a late failure of a closed one would block the same tiles
    // of the next. Tiles sent before the error stay usable and are not marked.
    if (job.generation == m_generation)
        for (const TileKey& key : job.keys)
            if (delivered.count(key) == 0)
                m_shared->failed.insert(key);
    m_shared->changed.notify_all();
}

// The inbox is swapped out and the flag cleared under one lock, so a tile that comes later posts a
// new call. Filling the cache happens outside the lock and does not hold up the workers.
void PhotoPyramid::drain()
{
    std::vector<Shared::Delivery> arrived;
    {
        std::lock_guard lock(m_shared->mutex);
        arrived.swap(m_shared->inbox);
        m_shared->drainPosted = false;
    }
    bool added = false;
    for (Shared::Delivery& delivery : arrived)
        if (m_open && delivery.generation == m_generation)
        {
            m_cache.insert(delivery.key, std::move(delivery.tile));
            added = true;
        }
    if (added)
        Q_EMIT tilesArrived();
}

// A failed tile counts as done, or a wait for it could not succeed. It takes the mutex itself, so
// callers must not hold it.
bool PhotoPyramid::wantedDone() const
{
    std::lock_guard lock(m_shared->mutex);
    return std::all_of(m_wanted.begin(), m_wanted.end(),
                       [&](const TileKey& key)
                       { return m_cache.contains(key) || m_shared->failed.count(key) != 0; });
}

bool PhotoPyramid::waitForWanted(int timeout_ms)
{
    // One deadline for the whole wait: being woken by single tiles does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;)
    {
        // Called directly, because this wait blocks the thread on which a posted drain() would
        // run.
        drain();
        if (wantedDone())
            return true;
        std::unique_lock lock(m_shared->mutex);
        const auto settled = [&]
        { return !m_shared->inbox.empty() || (!m_shared->next && m_shared->running.empty()); };
        if (m_shared->inbox.empty() && !m_shared->next && m_shared->running.empty())
            return false; // nothing more is coming
        if (!m_shared->changed.wait_until(lock, deadline, settled))
        {
            // Both calls below lock the mutex again, which is not recursive.
            lock.unlock();
            drain();
            return wantedDone();
        }
    }
}

} // namespace mx::gis
