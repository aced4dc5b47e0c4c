#pragma once
// The main window with the view commands connected, the model and camera state as at program
// start, and every dialog answered from the script.

#include "engine/ov3dx.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "view/ViewState.h"

#include <QLabel>

#include <string>

namespace test
{

class ViewSession
{
public:
    ViewSession()
    {
        mx::shell::resetModelState();
        mx::view::resetViewState();
        Ov3d_Clear();
    }
    ~ViewSession()
    {
        Ov3d_Clear();
        mx::shell::resetModelState();
        mx::view::resetViewState();
    }

    TFormOv3& form() { return m_session.form(); }
    const std::string& home() const { return m_session.home(); }
    std::string panel(int i) { return form().StatusPanels[i]->text().toStdString(); }

private:
    DialogScriptGuard m_dialogs; // made first, so it outlives the window
    MainFormSession m_session;
};

// The orbit camera as the engine holds it.
struct EngineCamera
{
    double distance = 0, fov = 0, viewPoint[3] = {}, angles[3] = {};
};

inline EngineCamera engineCamera()
{
    EngineCamera c;
    Ov3d_GetCameraDistance(&c.distance);
    Ov3d_GetCameraFieldOfView(&c.fov);
    Ov3d_GetCameraViewPoint(&c.viewPoint[0], &c.viewPoint[1], &c.viewPoint[2]);
    Ov3d_GetCameraAngles(&c.angles[0], &c.angles[1], &c.angles[2]);
    return c;
}

inline void setEngineCamera(const EngineCamera& c)
{
    Ov3d_SetCameraDistance(c.distance);
    Ov3d_SetCameraFieldOfView(0, c.fov);
    Ov3d_SetCameraViewPoint(c.viewPoint[0], c.viewPoint[1], c.viewPoint[2]);
    Ov3d_RotateCamera(0, c.angles[0], c.angles[1], c.angles[2]);
}

} // namespace test
