#pragma once
// The orbit camera and the named roaming cameras. The local frame has z up and y north;
// azimuths are degrees clockwise from north, tilt 0 looks level and 90 straight down.

#include <string>
#include <vector>

namespace mx::engine
{

// Where a camera stands and looks: eye and centre in the local frame [m], up vector, vertical
// field of view [deg].
struct ViewPose
{
    double eye[3] = {0, -100, 0};
    double centre[3] = {0, 0, 0};
    double up[3] = {0, 0, 1};
    double fov_deg = 30.0;
};

class OrbitCamera
{
public:
    double tilt_deg = 30.0;
    double roll_deg = 0.0;
    double azimuth_deg = 0.0;
    double viewPoint[3] = {0, 0, 0};
    double distance_m = 100.0;
    double fov_deg = 30.0;
    int zoomSpeed = 5;
    double autoRotate_degPerStep = 0.0;

    ViewPose pose() const;
    // relative nonzero adds the angles (x tilt, y roll, z azimuth) to the current ones.
    void rotate(bool relative, double x_deg, double y_deg, double z_deg);
    // Moves the eye towards or away from the view point; one step is a share of the distance
    // (smaller at zoom speed 3, so the camera slows near its target).
    void zoomIn();
    void zoomOut();
    // Moves the view point across the screen by steps of a hundredth of the distance.
    void pan(double right_steps, double up_steps);
    // Moves the view point so that the scene at its distance follows a drag of the mouse by
    // (dx, dy) pixels (right and down) in a view viewHeight_px high.
    void dragPan(double dx_px, double dy_px, int viewHeight_px);
    void setFieldOfView(bool relative, double value_deg);
    // Shows the whole extent (xmin, xmax, ymin, ymax, zmin, zmax) from the current direction.
    void zoomReset(const double minMax[6]);
    void viewTop();
    void viewBottom();

private:
    double zoomFactor() const;
};

struct RoamingCamera
{
    std::string name;
    double eye[3] = {0, -10, 2};
    double centre[3] = {0, 0, 2};
    double upRotation_deg = 0.0;
    double fov_deg = 45.0;
};

// Camera 0 is the orbit camera under kOrbitCameraName; the roaming cameras follow in the order
// they were added.
class Cameras
{
public:
    static constexpr const char* kOrbitCameraName = "Default Camera";

    OrbitCamera orbit;

    int count() const { return 1 + static_cast<int>(m_roaming.size()); }
    // Name of camera index; empty when out of range.
    std::string name(int index) const;
    // Adds a roaming camera; adding a name that exists is harmless and keeps its data.
    void add(const std::string& name);
    RoamingCamera* find(const std::string& name);
    // Makes the named camera the one shown; false for an unknown name.
    bool switchTo(const std::string& name);
    const std::string& activeName() const { return m_active; }
    bool orbitActive() const { return m_active == kOrbitCameraName; }
    RoamingCamera* active();
    // Pose of the camera shown.
    ViewPose activePose() const;
    // Moves the active roaming camera sideways (positive to the right) [m].
    void moveRightLeft(double distance_m);
    // Turns the active roaming camera about the vertical through its eye (positive clockwise).
    void turn(double angle_deg);
    // Forgets the roaming cameras and resets the orbit camera.
    void reset();

private:
    std::vector<RoamingCamera> m_roaming;
    std::string m_active = kOrbitCameraName;
};

// Pose of a roaming camera.
ViewPose roamingPose(const RoamingCamera& camera);

} // namespace mx::engine
