/*
 * Works out the stored size of billboard images and keeps the overlay's lists and selections in
 * step as items are replaced or deleted. Spheres are found by exact name, measures and billboards
 * by index. Each delete also corrects the matching selected index, so the selection stays on the
 * same item or becomes -1.
 */
#include "engine/overlay/Overlay.h"

namespace mx::engine
{

int billboardRowBytes(int width_px, int alpha)
{
    // BGR rows round up to a multiple of four: width 5 needs 15 bytes and takes 16, while with
    // alpha it takes 20.
    return alpha != 0 ? width_px * 4 : (width_px * 3 + 3) / 4 * 4;
}

std::size_t billboardImageBytes(int width_px, int height_px, int alpha)
{
    if (width_px <= 0 || height_px <= 0)
        return 0;
    return static_cast<std::size_t>(billboardRowBytes(width_px, alpha)) * static_cast<std::size_t>(height_px);
}

RubberPoint RubberBand::observerPoint() const
{
    RubberPoint p = point1;
    if (observerOn)
        for (int i = 0; i < 3; ++i)
            p.xyz[i] += observerDelta[i];
    return p;
}

void RubberBand::clear()
{
    // The observer switch and offset survive; only the points and the click count start over.
    point1 = {};
    point2 = {};
    obstruction = {};
    clicks = 0;
}

int Overlay::findSphere(const std::string& name) const
{
    for (std::size_t i = 0; i < spheres.size(); ++i)
        if (spheres[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void Overlay::addSphere(const SphereMarker& marker)
{
    const int existing = findSphere(marker.name);
    if (existing >= 0)
        spheres[existing] = marker;
    else
        spheres.push_back(marker);
}

bool Overlay::deleteMeasure(int index)
{
    if (index < 0 || index >= static_cast<int>(measures.size()))
        return false;
    measures.erase(measures.begin() + index);
    // With 3 selected, deleting 3 clears the selection, deleting 1 moves it to 2 and deleting 5
    // leaves it.
    if (selectedMeasure == index)
        selectedMeasure = -1;
    else if (selectedMeasure > index)
        --selectedMeasure;
    return true;
}

bool Overlay::deleteBillboard(int index)
{
    if (index < 0 || index >= static_cast<int>(billboards.size()))
        return false;
    billboards.erase(billboards.begin() + index);
    if (selectedBillboard == index)
        selectedBillboard = -1;
    else if (selectedBillboard > index)
        --selectedBillboard;
    return true;
}

bool Overlay::deleteSphere(const std::string& name)
{
    const int index = findSphere(name);
    if (index < 0)
        return false;
    spheres.erase(spheres.begin() + index);
    if (selectedSphere == index)
        selectedSphere = -1;
    else if (selectedSphere > index)
        --selectedSphere;
    return true;
}

void Overlay::clear()
{
    // Revisions keep counting so cached billboard textures never match a new item.
    const std::uint64_t next = m_nextRevision;
    *this = Overlay{};
    m_nextRevision = next;
}

} // namespace mx::engine
