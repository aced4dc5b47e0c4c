#pragma once
// The detail levels of a photo and the cache of their decoded tiles.
//
// Level 0 is the overview: the whole photo decoded once, scaled down, when it is opened. Each
// further level doubles the detail up to the photo's own pixels and is cut into square tiles
// that are decoded when the view needs them. Positions are photo pixels, y down from the top
// edge (the map frame's y is minus this).

#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QRectF>

#include <compare>
#include <cstddef>
#include <list>
#include <map>
#include <vector>

namespace mx::gis
{

constexpr int kTileSide_px = 512;
// The overview's long side is at least this (or the photo's own, when smaller).
constexpr int kOverviewMinSide_px = 1024;
// How much a level may be enlarged on screen before the next finer one is decoded.
constexpr double kDetailEnlargement = 1.25;

struct TileKey
{
    int level = 0;
    int column = 0;
    int row = 0;
    auto operator<=>(const TileKey&) const = default;
};

struct PhotoLevel
{
    int scale8 = 8;   // the level shows the photo at scale8 / 8 of its size
    int width_px = 0; // its size, rounded up as the codec rounds it
    int height_px = 0;

    int columns() const { return (width_px + kTileSide_px - 1) / kTileSide_px; }
    int rows() const { return (height_px + kTileSide_px - 1) / kTileSide_px; }
    // A tile's pixels in the level's own frame, cut at the level's edges.
    QRect tileRect(int column, int row) const;
};

class PhotoGrid
{
public:
    PhotoGrid() = default;
    // The levels of a photo of width x height pixels. With tiled false (pictures that can only be
    // decoded whole) there is one level, the overview at overviewScale8.
    static PhotoGrid forPhoto(int width_px, int height_px, bool tiled, int overviewScale8 = 0);

    int width_px() const { return m_width; }
    int height_px() const { return m_height; }
    int levelCount() const { return static_cast<int>(m_levels.size()); }
    const PhotoLevel& level(int index) const { return m_levels[static_cast<std::size_t>(index)]; }

    // The coarsest level that shows enough detail at zoom [screen px per photo px].
    int levelFor(double zoom) const;
    // The tiles of a level (1 and up) that meet the area, an outline in photo pixels.
    std::vector<TileKey> tilesCovering(int level, const QPolygonF& area) const;
    // A tile's place in photo pixels.
    QRectF tileRectInPhoto(const TileKey& key) const;
    // A rectangle of a level's pixels in photo pixels, and the reverse.
    QRectF levelToPhoto(int level, const QRectF& levelRect) const;
    QRectF photoToLevel(int level, const QRectF& photoRect) const;

private:
    int m_width = 0, m_height = 0;
    std::vector<PhotoLevel> m_levels;
};

// Decoded tiles, the least recently used dropped first once their bytes pass the budget.
class TileCache
{
public:
    explicit TileCache(std::size_t budget_bytes);

    // The tile, marked as just used; nullptr when it is not cached.
    const QImage* find(const TileKey& key);
    bool contains(const TileKey& key) const { return m_index.count(key) != 0; }
    // Adds or replaces a tile, then drops the least recently used ones beyond the budget.
    void insert(const TileKey& key, QImage tile);
    void clear();

    std::size_t bytes() const { return m_bytes; }
    std::size_t count() const { return m_index.size(); }
    std::size_t budget() const { return m_budget; }

private:
    struct Entry
    {
        TileKey key;
        QImage tile;
    };
    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::list<Entry> m_entries; // most recently used first
    std::map<TileKey, std::list<Entry>::iterator> m_index;
};

} // namespace mx::gis
