/*
 * Works out which reduced sizes a photo is shown at, how each is cut into tiles, and keeps decoded
 * tiles within a byte budget. forPhoto() lists the levels from coarse to fine; levelFor() then
 * picks one for a zoom and tilesCovering() names its tiles under an outline. Tile keys made here
 * are also the keys of TileCache. The coordinate conversions need a grid with at least one level.
 */
#include "gis/PhotoTiles.h"

#include "gis/JpegRegion.h"

#include <algorithm>
#include <cmath>

namespace mx::gis
{

// The last column and row are cut short: in a level of 4000 x 3000 pixels, tile (7, 5) starts at
// (3584, 2560) and measures 416 x 440.
QRect PhotoLevel::tileRect(int column, int row) const
{
    const int x = column * kTileSide_px, y = row * kTileSide_px;
    return {x, y, std::min(kTileSide_px, width_px - x), std::min(kTileSide_px, height_px - y)};
}

PhotoGrid PhotoGrid::forPhoto(int width_px, int height_px, bool tiled, int overviewScale8)
{
    PhotoGrid grid;
    grid.m_width = width_px;
    grid.m_height = height_px;
    if (width_px <= 0 || height_px <= 0)
        return grid;
    int scale8 = overviewScale8;
    if (scale8 < 1 || scale8 > 8)
    {
        // For 8000 x 6000 pixels scale 1 gives a long side of 1000, below 1024, so scale 2 is
        // taken. The levels become 2000 x 1500, 4000 x 3000 and 8000 x 6000.
        const int longSide = std::max(width_px, height_px);
        const int wanted = std::min(longSide, kOverviewMinSide_px);
        scale8 = 1;
        while (scale8 < 8 && scaledJpegSide(longSide, scale8) < wanted)
            scale8 *= 2;
    }
    for (;;)
    {
        grid.m_levels.push_back(
            {scale8, scaledJpegSide(width_px, scale8), scaledJpegSide(height_px, scale8)});
        if (!tiled || scale8 >= 8)
            break;
        // The cap makes the last level full size from any start: 3 leads to 6 and then 8.
        scale8 = std::min(8, scale8 * 2);
    }
    return grid;
}

int PhotoGrid::levelFor(double zoom) const
{
    // With scales 2, 4 and 8, zoom 0.3 enlarges level 0 by 1.2 and stays there; zoom 0.5 would
    // enlarge it by 2, so level 1 is used.
    for (int i = 0; i < levelCount(); ++i)
        if (zoom * 8.0 / m_levels[static_cast<std::size_t>(i)].scale8 <= kDetailEnlargement)
            return i;
    return levelCount() - 1;
}

QRectF PhotoGrid::levelToPhoto(int index, const QRectF& levelRect) const
{
    const PhotoLevel& l = level(index);
    // The real sizes are divided instead of using 8 / scale8, because level sides are rounded up:
    // 1001 pixels at scale 1 become 126, a factor of about 7.94.
    const double fx = double(m_width) / l.width_px, fy = double(m_height) / l.height_px;
    return {levelRect.x() * fx, levelRect.y() * fy, levelRect.width() * fx, levelRect.height() * fy};
}

QRectF PhotoGrid::photoToLevel(int index, const QRectF& photoRect) const
{
    const PhotoLevel& l = level(index);
    const double fx = double(l.width_px) / m_width, fy = double(l.height_px) / m_height;
    return {photoRect.x() * fx, photoRect.y() * fy, photoRect.width() * fx, photoRect.height() * fy};
}

QRectF PhotoGrid::tileRectInPhoto(const TileKey& key) const
{
    return levelToPhoto(key.level, level(key.level).tileRect(key.column, key.row));
}

std::vector<TileKey> PhotoGrid::tilesCovering(int index, const QPolygonF& area) const
{
    std::vector<TileKey> keys;
    // Level 0 has no tiles to ask for, since the overview is held whole.
    if (index < 1 || index >= levelCount() || area.isEmpty())
        return keys;
    const PhotoLevel& l = level(index);
    const QRectF bounds = photoToLevel(index, area.boundingRect());
    const int c0 = std::max(0, static_cast<int>(std::floor(bounds.left() / kTileSide_px)));
    const int r0 = std::max(0, static_cast<int>(std::floor(bounds.top() / kTileSide_px)));
    const int c1 = std::min(l.columns() - 1, static_cast<int>(std::floor(bounds.right() / kTileSide_px)));
    const int r1 = std::min(l.rows() - 1, static_cast<int>(std::floor(bounds.bottom() / kTileSide_px)));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
        {
            const TileKey key{index, c, r};
            // A turned view's outline misses some tiles of its bounds.
            if (area.intersects(QPolygonF(tileRectInPhoto(key))))
                keys.push_back(key);
        }
    return keys;
}

TileCache::TileCache(std::size_t budget_bytes) : m_budget(budget_bytes) {}

const QImage* TileCache::find(const TileKey& key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    // Splicing moves the list node without copying the tile, so the iterators in the index stay
    // valid.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return &it->second->tile;
}

void TileCache::insert(const TileKey& key, QImage tile)
{
    if (const auto it = m_index.find(key); it != m_index.end())
    {
        m_bytes -= static_cast<std::size_t>(it->second->tile.sizeInBytes());
        m_entries.erase(it->second);
        m_index.erase(it);
    }
    m_bytes += static_cast<std::size_t>(tile.sizeInBytes());
    m_entries.push_front({key, std::move(tile)});
    m_index[key] = m_entries.begin();
    // The newest tile stays even if it alone exceeds the budget. A full 512 x 512 tile at 4 bytes
    // a pixel takes 1 MiB.
    while (m_bytes > m_budget && m_entries.size() > 1)
    {
        const Entry& oldest = m_entries.back();
        m_bytes -= static_cast<std::size_t>(oldest.tile.sizeInBytes());
        // The index entry goes first, as the key is read from the list entry removed next.
        m_index.erase(oldest.key);
        m_entries.pop_back();
    }
}

void TileCache::clear()
{
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

} // namespace mx::gis
