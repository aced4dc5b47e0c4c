/*
 * Finds which of a fixed set of boxes meet a query rectangle without testing them all. The
 * constructor lays a uniform grid over the common bounds and stores, in one array, the indices of
 * the boxes touching each cell: cell c owns m_entries from m_cellStart[c] up to m_cellStart[c +
 * 1]. Queries walk the cells under the rectangle and test the boxes listed there. Building and
 * querying must map coordinates to cells alike, or overlapping boxes would be missed.
 */
#include "gis/EnvelopeIndex.h"

#include <algorithm>
#include <cmath>

namespace mx::gis
{

namespace
{

// The grid never has more cells than this, whatever the boxes: its memory stays small.
constexpr double kMaxCells = 1 << 20;

} // namespace

// An empty side is left out, so its coordinates never stretch the result.
Envelope Envelope::united(const Envelope& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    return {std::min(XMin, other.XMin), std::min(YMin, other.YMin), std::max(XMax, other.XMax),
            std::max(YMax, other.YMax)};
}

EnvelopeIndex::EnvelopeIndex(std::vector<Envelope> boxes) : m_boxes(std::move(boxes))
{
    std::vector<double> sizes;
    sizes.reserve(m_boxes.size());
    // The sum is not finite if any coordinate is infinite or NaN; such a box would spoil the
    // bounds and the cell size.
    for (const Envelope& box : m_boxes)
        if (!box.isEmpty() && std::isfinite(box.XMin + box.XMax + box.YMin + box.YMax))
        {
            m_bounds = m_bounds.united(box);
            sizes.push_back(std::max(box.XMax - box.XMin, box.YMax - box.YMin));
        }
    if (sizes.empty())
        return;
    // A cell as large as the median box: each box then covers about four cells.
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2), sizes.end());
    const double width = m_bounds.XMax - m_bounds.XMin, height = m_bounds.YMax - m_bounds.YMin;
    const double spread = std::max({width, height, 1e-9});
    double cell = sizes[sizes.size() / 2];
    // A zero median means mostly point boxes: 100 of them spread over 50 units get cells of 5.
    if (!(cell > 0))
        cell = spread / std::sqrt(static_cast<double>(sizes.size()));
    // The last term limits long, thin bounds: a spread of 1000 gives cells of at least 1000 /
    // 4096, so at most 4097 along either side.
    cell = std::max(
        {cell, std::sqrt(std::max(width, 1e-9) * std::max(height, 1e-9) / kMaxCells), spread / 4096});
    m_cellSize = cell;
    m_columns = static_cast<int>(width / cell) + 1;
    m_rows = static_cast<int>(height / cell) + 1;

    // Two passes over the boxes: count per cell, then fill (a compact table of cell lists).
    const std::size_t cells = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    m_cellStart.assign(cells + 1, 0);
    auto forEachCell = [this](const Envelope& box, auto&& visit)
    {
        const int c0 = cellColumn(box.XMin), c1 = cellColumn(box.XMax);
        const int r0 = cellRow(box.YMin), r1 = cellRow(box.YMax);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                visit(static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                      static_cast<std::size_t>(c));
    };
    for (const Envelope& box : m_boxes)
        if (m_bounds.meets(box))
            forEachCell(box, [this](std::size_t c) { ++m_cellStart[c + 1]; });
    // Running sums turn counts into starts: counts 2, 0, 3 become 0, 2, 2, 5.
    for (std::size_t c = 0; c < cells; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_entries.resize(m_cellStart[cells]);
    // Next free slot per cell; a copy, because m_cellStart must keep the starts for queries.
    std::vector<std::uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (int i = 0; i < size(); ++i)
        if (m_bounds.meets(m_boxes[static_cast<std::size_t>(i)]))
            forEachCell(m_boxes[static_cast<std::size_t>(i)],
                        [&](std::size_t c) { m_entries[fill[c]++] = i; });
}

// Clamps before the cast, so positions outside the bounds fall into the edge columns and huge
// values cannot overflow int.
int EnvelopeIndex::cellColumn(double x) const
{
    const double c = std::floor((x - m_bounds.XMin) / m_cellSize);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(m_columns - 1)));
}

int EnvelopeIndex::cellRow(double y) const
{
    const double r = std::floor((y - m_bounds.YMin) / m_cellSize);
    return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(m_rows - 1)));
}

std::vector<int> EnvelopeIndex::meeting(const Envelope& query) const
{
    std::vector<int> found;
    if (m_columns == 0 || !m_bounds.meets(query))
        return found;
    const int c0 = cellColumn(query.XMin), c1 = cellColumn(query.XMax);
    const int r0 = cellRow(query.YMin), r1 = cellRow(query.YMax);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
        {
            const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                                     static_cast<std::size_t>(c);
            for (std::uint32_t e = m_cellStart[cell]; e < m_cellStart[cell + 1]; ++e)
                if (m_boxes[static_cast<std::size_t>(m_entries[e])].meets(query))
                    found.push_back(m_entries[e]);
        }
    // A box spanning several cells is found once in each; sorting puts the repeats side by side
    // for unique and returns indices in ascending order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace mx::gis
