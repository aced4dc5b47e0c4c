#pragma once
// The real engine started with its view shown inside a parent window, as the main form starts
// it, plus a small textured square to look at. Header-only, for the view, picture, camera and
// overlay tests.

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/render/ViewWidget.h"
#include "engine/scene/Scene.h"

#include "support/QtApp.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test
{

// Records the engine's posted messages.
class MessageRecorder : public QObject
{
public:
    struct Message
    {
        int message;
        long long wParam;
        long long lParam;
    };
    std::vector<Message> messages;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() >= QEvent::User && e->type() < QEvent::MaxUser)
        {
            const auto* m = static_cast<Ov3dMessageEvent*>(e);
            messages.push_back({m->message(), m->wParam(), m->lParam()});
            return true;
        }
        return QObject::event(e);
    }
};

// Quadrant colours of the square's texture, as seen from above with north up.
inline const QColor kNorthWest(220, 30, 30), kNorthEast(30, 200, 40), kSouthWest(30, 40, 210),
    kSouthEast(230, 220, 30);

class ViewTestSession
{
public:
    // A view of width x height pixels (the 3D area is 30 pixels less high).
    explicit ViewTestSession(int width_px = 320, int height_px = 270)
    {
        qtApp();
        Ov3d_Stop();
        started = Ov3d_Start() != 0;
        parent = std::make_unique<QWidget>();
        parent->resize(width_px, height_px);
        parent->show();
        Ov3d_Init_Mesh_Location(&recorder, OV3D_MSG_MESH_LOCATION);
        Ov3d_SetParent(parent.get());
        Ov3d_Size(width_px, height_px);
        Ov3d_Show();
        waitUntil([this] { return view() && view()->renderer(); });
    }
    ~ViewTestSession()
    {
        Ov3d_Stop();
        parent.reset();
        processEvents();
    }

    mx::engine::ViewWidget* view() const { return mx::engine::instance().view(); }

    // The square x, y in -5..5 at z = 0 as layer "Square_geometry", its texture split in four
    // coloured quadrants, and the orbit camera straight above the origin showing all of it.
    void addTexturedSquare()
    {
        QImage texture(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const bool north = y < 32, east = x >= 32;
                texture.setPixelColor(
                    x, y, north ? (east ? kNorthEast : kNorthWest) : (east ? kSouthEast : kSouthWest));
            }
        const std::string file = home.file("square.png");
        ASSERT_TRUE(texture.save(QString::fromStdString(file)));
        auto& layer = mx::engine::instance().scene().addLayer("Square_geometry");
        layer.positions = {-5, -5, 0, 5, -5, 0, 5, 5, 0, -5, 5, 0};
        layer.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
        layer.triangles = {0, 1, 2, 0, 2, 3};
        layer.material.textureFile = file;
        layer.touch();
        lookDown(20.0);
    }

    static void lookDown(double distance_m)
    {
        Ov3d_ViewTop();
        Ov3d_SetCameraViewPoint(0, 0, 0);
        Ov3d_SetCameraDistance(distance_m);
        Ov3d_SetCameraFieldOfView(0, 60.0);
    }

    // The view's current picture (drawn by the widget itself), once the textures it asked for have
    // come and are drawn: they are decoded away from the window's thread.
    QImage grab() const
    {
        EXPECT_TRUE(test::waitUntil([] { return Ov3d_ReadFlag(OV3D_FLAG_TEXTURES_LOADING) == 0; }));
        return view()->grabFramebuffer();
    }

    TempHome home;
    bool started = false;
    MessageRecorder recorder;
    std::unique_ptr<QWidget> parent;
};

// True when the colours differ by at most tolerance in every channel.
inline bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace test
