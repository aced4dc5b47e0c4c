#pragma once
// What the view draws over the model: the measure list, billboards, sphere markers and the
// rubber band of the mesh-location mode. Items keep their insertion order; indices shift down
// when an earlier item is deleted.

#include <cstdint>
#include <string>
#include <vector>

namespace mx::engine
{

struct MeasureItem
{
    std::string id; // no length limit here; the interface copies out at most 79 characters
    int visible = 1;
    int observer = 0;
    int obstruction = 0;
    float width_px = 1.0f;
    float rgb[3] = {1, 0, 0};
    double v1[3] = {0, 0, 0};
    double v2[3] = {0, 0, 0};
    double observerPoint[3] = {0, 0, 0};
    double obstructionPoint[3] = {0, 0, 0};
};

struct MeasureLook
{
    float lineRgb[3] = {1, 0, 0};
    float point1Rgb[3] = {1, 0, 1};
    float point2Rgb[3] = {0, 1, 1};
    float lineWidth_px = 2.0f;
    float pointSize_px = 7.0f;
    int depthTest = 0;
    int verticesFlag = 1;
    float selectedRgb[3] = {1, 1, 0};
    float obstructionRgb[3] = {0, 1, 0};
    float obstructionSize_px = 10.0f;
    int obstructionFlag = 1;
};

// A picture standing in the scene. The image is kept exactly as given: BGRA rows of w*4 bytes
// when alpha is nonzero, else BGR rows padded to four bytes; top row first.
struct Billboard
{
    std::string id;
    std::vector<std::uint8_t> image;
    int width_px = 0;
    int height_px = 0;
    int alpha = 1;
    int pivotType = 2;
    int isStatic = 0;
    int visible = 1;
    int oglReplace = 1;
    int type = 0;
    float rgb[3] = {1, 1, 1};
    float lineWidth_px = 4.0f;
    double height_m = 1.0;
    double position[3] = {0, 0, 0}; // ground point the line runs to
    double pivot[3] = {0, 0, 0};    // where the picture stands
    double rotation_deg[3] = {0, 0, 0};
    std::uint64_t revision = 0; // changes with every new image, for the texture cache
};

// Bytes of one image row as stored for this alpha flag.
int billboardRowBytes(int width_px, int alpha);
// Bytes of a whole image; 0 when the size is not positive.
std::size_t billboardImageBytes(int width_px, int height_px, int alpha);

struct SphereMarker
{
    std::string name;
    double diameter_m = 1.0;
    double centre[3] = {0, 0, 0};
    float rgb[3] = {1, 0, 0};
    float rgb2[3] = {1, 0, 0};
    int color2Flag = 0;
    int interval = 0;
    int strobe = 0;
    int visible = 1;
};

// The two clicked mesh points of the mesh-location mode, the observer above the first and the
// obstruction found between them. hit 2 marks a valid mesh point; screen positions are pixels
// of the 3D area.
struct RubberPoint
{
    int hit = 0;
    double xyz[3] = {0, 0, 0};
    int screenX = 0;
    int screenY = 0;
    float rgb[3] = {0, 0, 0};
};

struct RubberBand
{
    RubberPoint point1;
    RubberPoint point2;
    RubberPoint obstruction;
    bool observerOn = false;
    double observerDelta[3] = {0, 0, 0};
    int clicks = 0; // points set since the band was last started

    // First end of the line of sight: point 1 raised by the observer offset when one is set.
    RubberPoint observerPoint() const;
    void clear();
};

class Overlay
{
public:
    std::vector<MeasureItem> measures;
    MeasureLook measureLook;
    int selectedMeasure = -1;

    std::vector<Billboard> billboards;
    int selectedBillboard = -1;

    std::vector<SphereMarker> spheres;
    int selectedSphere = -1;

    RubberBand rubberBand;

    // Index of the sphere with that exact name; -1 when absent.
    int findSphere(const std::string& name) const;
    // Adds a marker, or replaces the data of one with the same name in place.
    void addSphere(const SphereMarker& marker);
    bool deleteMeasure(int index);
    bool deleteBillboard(int index);
    bool deleteSphere(const std::string& name);
    void clear();

private:
    std::uint64_t m_nextRevision = 1;

public:
    std::uint64_t nextRevision() { return m_nextRevision++; }
};

} // namespace mx::engine
