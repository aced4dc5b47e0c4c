/*
 * Takes a place typed by the user or read from an exchange file, turns it into project
 * coordinates, and marks it, centres the view on it or derives the model shift from it.
 * EnterLatLonAlt does the asking, converting and height lookup for two of the commands, while
 * markPlace decides whether a place lies on the model. Centring goes through centreOn, which ends
 * the look-at view before the camera moves. The export of control points works on the billboards
 * already in the scene.
 */
#include "view/forms/FormOv3Place.h"

#include "view/forms/FormOv3FlyThrough.h"
#include "view/forms/FormOv3LookAt.h"
#include "view/forms/FormOv3Observer.h"

#include "engine/ov3dx.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ControlPointGrabber.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/ControlPoints.h"
#include "view/GoToPlace.h"
#include "view/SceneItems.h"
#include "view/ViewState.h"
#include "view/ViewUi.h"

#include <QAction>

#include <ctime>

namespace
{

constexpr TColor kRed = 255;

// Marks a project point with a wide red billboard whose anchor stands 1 m above it. A point
// without surface under it is not marked.
bool markPlace(const TGIS_Point3D& p)
{
    // The margin of 9 makes this a range test, so a height slightly above kNoSurfaceZ still counts
    // as no surface and no exact floating-point match is needed.
    if (p.Z < kNoSurfaceZ + 9.0)
    {
        ShowMessage("Out of model");
        return false;
    }
    // The size is chosen before the point is added so that the new billboard can take it. Index 2
    // is the widest choice, 4 m. Without a ViewUi this step is skipped and the point is still
    // added.
    if (mx::view::ViewUi* ui = mx::view::viewUi())
        ui->chooseBillboardSize(2);
    AddPointToScene(p, kRed, 1.0f);
    return true;
}

} // namespace

std::optional<TGIS_Point3D> EnterLatLonAlt()
{
    std::string answer = " ";
    if (!MyInputQuery(
            "Set the latitude Or [Lat Lon] or [East North]",
            "Enter the latitude e.g. 32/15/48.92274  or [32.1234567 34.1234566]  or [345678 32345678]",
            answer))
        return std::nullopt;
    const auto place = mx::view::parsePlaceAnswer(answer);
    // Without a coordinate system degrees have no place in the model: they would silently become
    // the project origin.
    const bool degrees = place.kind == mx::view::PlaceAnswer::Kind::LatLon ||
                         place.kind == mx::view::PlaceAnswer::Kind::LatitudeOnly;
    // A lone latitude counts as degrees too, so the refusal comes before the longitude is asked
    // for.
    if (degrees && GlobalCS.isEmpty())
    {
        ShowMessage("The model has no coordinate system: please give east and north");
        return std::nullopt;
    }
    TGIS_Point3D p;
    switch (place.kind)
    {
    case mx::view::PlaceAnswer::Kind::LatLon:
        GPSLatLon2EastNorth(place.a, place.b, p.X, p.Y);
        break;
    case mx::view::PlaceAnswer::Kind::EastNorth:
        p.X = place.a;
        p.Y = place.b;
        break;
    // A lone latitude such as 32/15/48.92274 needs a second question. Cancel there drops the whole
    // entry, including the latitude already given.
    case mx::view::PlaceAnswer::Kind::LatitudeOnly:
    {
        std::string longitude = " ";
        if (!MyInputQuery("Set the longitude", "Enter the longitude e.g. 34/57/2.5804  or 34.1234567",
                          longitude))
            return std::nullopt;
        // Both answers are parsed together as typed, so place.a is not used in this case. A
        // failure shows both texts and then returns nullopt, which callers handle just like
        // Cancel.
        const auto latLon = mx::view::parseLatLonTexts(answer, longitude);
        if (!latLon)
        {
            ShowMessage("Not a latitude and longitude:\n" + answer + " " + longitude);
            return std::nullopt;
        }
        GPSLatLon2EastNorth(latLon->first, latLon->second, p.X, p.Y);
        break;
    }
    case mx::view::PlaceAnswer::Kind::None:
        break;
    }
    // A place off the model is still returned from here. Its height is what markPlace later
    // compares with kNoSurfaceZ.
    p.Z = p.M = GetZFromXY(p.X, p.Y);
    return p;
}

void TFormOv3::GotoLatLon1Click(QObject* /*Sender*/)
{
    // An empty result needs no message here, because EnterLatLonAlt has already explained a
    // refusal and Cancel is silent.
    if (const auto p = EnterLatLonAlt())
        markPlace(*p);
}

void TFormOv3::Findmodelshift1Click(QObject* /*Sender*/)
{
    const auto p = EnterLatLonAlt();
    if (!p)
        return;
    // The shift is the entered place minus the FromModel_ point: 345678 entered against 345670
    // gives 8.00 in X. The three values are shared state and are overwritten by each completed
    // entry, while Cancel leaves them alone.
    ModelSHIFTX = p->X - FromModel_X;
    ModelSHIFTY = p->Y - FromModel_Y;
    ModelSHIFTZ = p->Z - FromModel_Z;
    ShowMessage(mx::platform::format("%.2lf %.2lf %.2lf", ModelSHIFTX, ModelSHIFTY, ModelSHIFTZ));
}

namespace
{

// Centring moves the orbit camera through its viewport files, so the look-at view ends first.
void centreOn(TFormOv3& form, double x, double y, double z)
{
    leaveLookAt(form);
    Markez(x, y, z);
}

} // namespace

void TFormOv3::Markpoint1Click(QObject* /*Sender*/)
{
    std::string answer = " ";
    if (!MyInputQuery("Mark a location", "Enter the coordinate", answer))
        return;
    const auto place = mx::view::parsePlaceAnswer(answer);
    TGIS_Point3D p{place.a, place.b, 0, 0};
    p.Z = GetZFromXY(p.X, p.Y);
    // Centring depends on the mark, so a place out of the model leaves both the camera and a
    // look-at view as they were.
    if (markPlace(p))
        centreOn(*this, p.X, p.Y, p.Z);
}

void TFormOv3::FromPlanora1Click(QObject* /*Sender*/)
{
    std::string error;
    // The file supplies all three coordinates, so no surface height is looked up and no billboard
    // is added. On failure the view stays put and the reader's own error text is shown.
    const auto p = mx::view::readExchangeFile(MONITOREDFOLDER + "Zelto.xyz", std::time(nullptr), error);
    if (!p)
    {
        ShowMessage(error);
        return;
    }
    centreOn(*this, p->x, p->y, p->z);
}

void TFormOv3::ExportONC1Click(QObject* /*Sender*/)
{
    // Checked before the file dialog, so nobody picks a file name for an export that cannot start.
    // With 0 or 1 billboards the command ends here.
    if (Ov3d_Measure_Billboard_Get_Count() < 2)
    {
        ShowMessage("We need minimum 2 locations");
        return;
    }
    std::string file;
    if (!KorvelSaveFile(file, " ", "Transformation  file(*.ONC)|*.ONC",
                        "Please select the transformation file (output)", 1))
        return;
    std::string error;
    if (!mx::view::exportControlPointTemplate(file, mx::platform::folderOf(GlobalModelFileName),
                                              ViewPanel->width(), ViewPanel->height(), error))
        ShowMessage(error);
}

void TFormOv3::Help1Click(QObject* /*Sender*/)
{
    ShowMessage(mx::view::controlPointHelpText());
}

void connectPlaceCommands(TFormOv3& form)
{
    bindCommand(form, form.Help1, &TFormOv3::Help1Click);
    bindCommand(form, form.ExportONC1, &TFormOv3::ExportONC1Click);
    bindCommand(form, form.GotoLatLon1, &TFormOv3::GotoLatLon1Click);
    bindCommand(form, form.Findmodelshift1, &TFormOv3::Findmodelshift1Click);
    bindCommand(form, form.Markpoint1, &TFormOv3::Markpoint1Click);
    bindCommand(form, form.FromPlanora1, &TFormOv3::FromPlanora1Click);
    connectFlyThroughCommands(form);
    connectObserverCommands(form);
}
