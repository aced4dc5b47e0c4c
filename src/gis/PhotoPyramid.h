#pragma once
// A photo opened for the map viewer. Opening reads the photo's size and decodes only its
// overview (for a JPEG the codec decodes it scaled down, a fraction of a full decode); the finer
// levels are decoded in tiles on worker threads while the view asks for them, and kept in a
// small cache. A photo that cannot be decoded in parts (a progressive JPEG, other picture
// formats) is decoded whole once. The EXIF orientation is
// not applied: positions are the stored pixels, as camera models count them.
//
// Everything but the tile decoding runs on the thread that made the object (the window's).

#include "gis/PhotoTiles.h"

#include <QImage>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;

namespace mx::gis
{

// Photos are refused beyond these sizes [px]: JPEGs decoded in tiles (the overview and the tiles
// in view are all that is held), and pictures decoded whole (held whole, 4 bytes a pixel).
constexpr long long kMaxTiledPhotoPixels = 1'000'000'000;
constexpr long long kMaxWholePhotoPixels = 64'000'000;
constexpr int kTileWorkers = 2;
constexpr std::size_t kTileCacheBudget_bytes = std::size_t(160) << 20;

class PhotoPyramid : public QObject
{
    Q_OBJECT

public:
    explicit PhotoPyramid(QObject* parent = nullptr);
    // Stops the tile workers and waits for them.
    ~PhotoPyramid() override;

    // Opens the photo at path in place of the one open before: reads its size, refuses it
    // beyond the limits and decodes its overview. False, with error set to a text for the user
    // naming the photo, the cause and the way out, when it cannot be shown; the photo open
    // before then stays open.
    bool open(const std::string& path, std::string& error);
    void close();

    bool isOpen() const { return m_open; }
    const std::string& path() const { return m_path; }
    // A text for the user when the open photo's data are damaged and part of it may be grey or
    // wrong; empty for a sound photo.
    const std::string& damage() const { return m_damage; }
    const PhotoGrid& grid() const { return m_grid; }
    const QImage& overview() const { return m_overview; }

    // A decoded tile, marked as just used; nullptr while it is not decoded.
    const QImage* tile(const TileKey& key) { return m_cache.find(key); }
    // The tiles the view shows now: the missing ones are decoded in the background together
    // with a ring of tiles around them, and work on tiles no longer shown stops.
    void want(const std::vector<TileKey>& tiles);
    // Waits until each tile of the last want() is decoded (or could not be), at most
    // timeout_ms; true when none is missing.
    bool waitForWanted(int timeout_ms);
    std::size_t cachedTiles() const { return m_cache.count(); }

Q_SIGNALS:
    // Tiles were added to the cache; a view shows them on its next paint.
    void tilesArrived();

private:
    struct Shared;
    struct Job;
    // The band of tiles to decode for the missing ones; needed tells which of its tiles to send.
    std::shared_ptr<Job> bandJob(const std::vector<TileKey>& missing,
                                 const std::function<bool(const TileKey&)>& needed) const;
    void startJobs();
    void workLoop();
    void runJob(const Job& job);
    void drain();
    bool wantedDone() const;

    std::shared_ptr<Shared> m_shared; // state shared with the workers, under its mutex
    std::unique_ptr<QThreadPool> m_pool;
    std::uint64_t m_generation = 0; // counts opened photos; tiles of older ones are dropped
    bool m_open = false;
    std::string m_path, m_damage;
    PhotoGrid m_grid;
    QImage m_overview;
    TileCache m_cache{kTileCacheBudget_bytes};
    std::vector<TileKey> m_wanted;
};

} // namespace mx::gis
