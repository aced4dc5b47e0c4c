#pragma once
// A spatial index of bounding boxes, built once: which boxes meet a query box. A uniform grid whose
// cells are about as large as a typical box, so a box sits in a few cells and a query looks only
// at the cells under it. Built for footprint polygons of aerial photos (tens of thousands per
// file, overlapping heavily), but it takes any boxes.

#include <cstdint>
#include <vector>

namespace mx::gis
{

// An axis-aligned box; empty when XMax < XMin or YMax < YMin.
struct Envelope
{
    double XMin = 0.0, YMin = 0.0, XMax = -1.0, YMax = -1.0;

    bool isEmpty() const { return XMax < XMin || YMax < YMin; }
    // True when the boxes share at least a point (touching boxes meet).
    bool meets(const Envelope& other) const
    {
        return !isEmpty() && !other.isEmpty() && other.XMin <= XMax && XMin <= other.XMax &&
               other.YMin <= YMax && YMin <= other.YMax;
    }
    // The smallest box holding both; an empty box counts as nothing.
    Envelope united(const Envelope& other) const;
};

class EnvelopeIndex
{
public:
    EnvelopeIndex() = default;
    // Indexes boxes[i] under the number i. Empty boxes are never found.
    explicit EnvelopeIndex(std::vector<Envelope> boxes);

    // The numbers of the boxes that meet query, ascending (so in the order the boxes were given).
    std::vector<int> meeting(const Envelope& query) const;
    // The box of number i.
    const Envelope& box(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }
    int size() const { return static_cast<int>(m_boxes.size()); }
    // The box of all boxes; empty without boxes.
    const Envelope& bounds() const { return m_bounds; }

private:
    int cellColumn(double x) const;
    int cellRow(double y) const;

    std::vector<Envelope> m_boxes;
    Envelope m_bounds;
    double m_cellSize = 1.0;
    int m_columns = 0, m_rows = 0;
    // Cell c holds m_entries[m_cellStart[c] .. m_cellStart[c + 1]).
    std::vector<std::uint32_t> m_cellStart;
    std::vector<std::int32_t> m_entries;
};

} // namespace mx::gis
