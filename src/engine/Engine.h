#pragma once
// The one engine behind the Ov3d_ interface: its life, the numbered flags, the looks handed in
// before and after start, and the parts it holds (scene, ray queries, cameras, overlays, view).
// Only the user-interface thread uses it.

#include "engine/camera/Cameras.h"
#include "engine/io/ReadReport.h"
#include "engine/ov3dx.h"
#include "engine/overlay/Overlay.h"
#include "engine/render/ViewState.h"

#include <QPointer>

#include <map>
#include <memory>
#include <string>

class QImage;
class QObject;
class QWidget;

namespace mx::engine
{

class Scene;
class RayQueries;
class ViewWidget;
class OffscreenRenderer;
class TexelCache;
class TextureArrival;
class TextureDecoder;

// Look of the observer line and point of the rubber band.
struct ObserverLook
{
    float lineRgb[3] = {0, 0, 1};
    float pointRgb[3] = {0, 0, 1};
    float width_px = 1.0f;
    float size_px = 3.0f;
    int lineFlag = 1;
    int pointFlag = 1;
};

// Look of the rubber band between the two picked mesh points.
struct MeshLocationLook
{
    float lineRgb[3] = {1, 0, 0};
    float point1Rgb[3] = {1, 0, 1};
    float point2Rgb[3] = {0, 1, 1};
    float lineWidth_px = 2.0f;
    float pointSize_px = 7.0f;
    int depthTest = 0;
    int pointsFlag = 1;
};

// Look of the obstruction point and the distance its search skips at the start.
struct ObstructionLook
{
    float rgb[3] = {0, 1, 0};
    float size_px = 10.0f;
    int display = 1;
    double skipDistance_m = 0.0;
};

class Engine
{
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens the engine: makes an OpenGL context to learn what the GPU offers. False (with the
    // reason kept by fail()) when no context can be made.
    bool start();
    // Closes the view and forgets the scene and every setting; does nothing when not started.
    void stop();
    bool started() const { return m_started; }

    Scene& scene() { return *m_scene; }
    RayQueries& rays() { return *m_rays; }
    Cameras& cameras() { return m_cameras; }
    Overlay& overlay() { return m_overlay; }
    ViewState& viewState() { return m_view; }
    // Sets the status strip's text, colour (0x00BBGGRR) or font size [pt] and has the view show
    // it on the next pass of the event loop.
    void setStatusText(const std::string& text);
    void setStatusLook(int fontColor, int fontSize_pt);
    TexelCache& texels() { return *m_texels; }
    // The last model read's reason and notes, and textures that failed since.
    ReadReport& readReport() { return m_readReport; }
    // A texture that could not be loaded for drawing or picking: noted in the read report and,
    // the first time, shown on the status strip.
    void noteTextureFailure(const std::string& reason);
    // Decodes the textures the view draws, away from the window's thread.
    TextureDecoder& textureDecoder() { return *m_decoder; }
    // Notes the decoder's news (textures not shown or shown smaller) as noteTextureFailure does.
    void takeTextureNotes();

    // Flags: every number is stored; unknown numbers read back 0 until written.
    int readFlag(int number) const;
    // The stored value, or fallback when the flag was never written.
    int flagOr(int number, int fallback) const;
    void writeFlag(int number, int value);

    ObserverLook observerLook;
    MeshLocationLook meshLocationLook;
    ObstructionLook obstructionLook;

    // Receiver of the posted messages and the number given for picks (1031).
    void setMessageReceiver(QObject* receiver, int message);
    // Posts an Ov3dMessageEvent to the receiver; false when there is none.
    bool postMessage(int message, long long wParam, long long lParam);
    int meshLocationMessage() const { return m_meshLocationMessage; }

    // The view widget, made by setParent(); nullptr before.
    ViewWidget* view() const;
    bool setParent(QWidget* parent);
    // Size of the whole view including the status strip [px].
    bool setViewSize(int width_px, int height_px);
    int viewWidth_px() const { return m_viewWidth_px; }
    int viewHeight_px() const { return m_viewHeight_px; }
    // Height of the 3D area below the status strip [px], at least 1.
    int sceneHeight_px() const;
    bool showView();
    // Turns the orbit camera by speed degrees about every 40 ms while the view is shown; 0 stops.
    void setAutoRotation(double speed_deg);
    // Draws the view now unless OV3D_FLAG_NO_DRAW is set; true when drawn.
    bool render();

    // Renders the current camera into a picture of exactly width x height (tiled as needed).
    // A null image on failure.
    QImage renderPicture(int width_px, int height_px, std::string& error);

    // OpenGL facts read at start: renderer, vendor, version; largest texture and render buffer.
    std::string glString(int which) const;
    int glMaxTextureSize_px() const { return m_glMaxTexture_px; }
    int glMaxRenderbufferSize_px() const { return m_glMaxRenderbuffer_px; }
    // Largest tile of an offscreen picture [px]; below the GPU's limit only for tests.
    void setMaxTileSize_px(int size_px) { m_maxTile_px = size_px; }
    // Frames the view has drawn since it was made (0 without a view).
    long framesDrawn() const;

    // The first failure since it was last taken.
    int fail(const std::string& reason);
    std::string takeError();

private:
    void resetState();

    bool m_started = false;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<RayQueries> m_rays;
    Cameras m_cameras;
    Overlay m_overlay;
    ViewState m_view;
    std::map<int, int> m_flags;

    QPointer<QObject> m_receiver;
    int m_meshLocationMessage = OV3D_MSG_MESH_LOCATION;
    QPointer<ViewWidget> m_widget;
    int m_viewWidth_px = 640;
    int m_viewHeight_px = 480;
    std::unique_ptr<OffscreenRenderer> m_offscreen;
    std::unique_ptr<TexelCache> m_texels;
    std::unique_ptr<TextureArrival> m_textureArrival;
    std::unique_ptr<TextureDecoder> m_decoder;
    ReadReport m_readReport;
    int m_maxTile_px = 4096;

    std::string m_glStrings[3];
    int m_glMaxTexture_px = 0;
    int m_glMaxRenderbuffer_px = 0;
    std::string m_error;
};

// The engine of this process.
Engine& instance();
// Keeps the first failure reason until it is taken; returns 0 so callers can return it.
int fail(const std::string& reason);

} // namespace mx::engine
