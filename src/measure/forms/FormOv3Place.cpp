/*
 * Turns a place that the user types, or that an exchange file supplies, into project X, Y and Z,
 * and then marks it, centres the orbit camera on it or works out the model's shift from it. Typed
 * text goes through one parser whose answer kind decides whether degrees must first be converted
 * to east and north; the height then comes from the surface under the point. A file's point brings
 * its own height. The shift stays in three globals that other code can read. The placed billboards
 * can also be exported as a control-point template.
 */
#include "measure/forms/FormOv3Place.h"

#include "measure/forms/FormOv3FlyThrough.h"
#include "measure/forms/FormOv3LookAt.h"
#include "measure/forms/FormOv3Observer.h"

#include "engine/ov3dx.h"
#include "measure/MeasureState.h"
#include "measure/SceneItems.h"
#include "platform/TextUtil.h"
#include "shell/ControlPointGrabber.h"
#include "shell/Geodesy.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "shell/forms/Unit1.h"
#include "shell/forms/BindCommand.h"
#include "view/ControlPoints.h"
#include "view/GoToPlace.h"
#include "view/ViewUi.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"

#include <QAction>

#include <ctime>

// Zero until a shift has been found; each later search replaces all three values together.
double ModelSHIFTX = 0, ModelSHIFTY = 0, ModelSHIFTZ = 0;

namespace
{

// TColor keeps red in its low byte, so 255 is full red without green or blue.
constexpr TColor kRed = 255;

// Marks a project point with a wide red billboard whose anchor stands 1 m above it. A point
// without surface under it is not marked.
bool markPlace(const TGIS_Point3D& p)
{
    // The no-surface height is tested with a margin of 9 instead of for equality, so a value
    // slightly above the marker still counts as a miss.
    if (p.Z < kNoSurfaceZ + 9.0)
    {
        ShowMessage("Out of model");
        return false;
    }
    // The size is chosen before the point is added. Without a view UI the point is still added,
    // just without this choice.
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
    case mx::view::PlaceAnswer::Kind::LatitudeOnly:
    {
        std::string longitude = " ";
        if (!MyInputQuery("Set the longitude", "Enter the longitude e.g. 34/57/2.5804  or 34.1234567",
                          longitude))
            return std::nullopt;
        // Parses the first answer again together with the longitude, so both texts are checked as
        // a pair before the conversion.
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
    p.Z = p.M = GetZFromXY(p.X, p.Y);
    return p;
}

// Marks the place without centring on it; Markpoint1Click does both.
void GotoLatLon1Click(TFormOv3& /*form*/)
{
    if (const auto p = EnterLatLonAlt())
        markPlace(*p);
}

void Findmodelshift1Click(TFormOv3& /*form*/)
{
    const auto p = EnterLatLonAlt();
    if (!p)
        return;
    // The shift is the entered place minus the model's point: 345680.00 entered against 345678.50
    // in the model gives 1.50, the amount to add to the model's X.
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

// Uses the two parsed numbers as X and Y without conversion, so it expects east and north. A point
// off the surface is reported by markPlace and the camera stays where it is.
void Markpoint1Click(TFormOv3& form)
{
    std::string answer = " ";
    if (!MyInputQuery("Mark a location", "Enter the coordinate", answer))
        return;
    const auto place = mx::view::parsePlaceAnswer(answer);
    TGIS_Point3D p{place.a, place.b, 0, 0};
    p.Z = GetZFromXY(p.X, p.Y);
    if (markPlace(p))
        centreOn(form, p.X, p.Y, p.Z);
}

// Centres on the file's own x, y and z: no surface height is looked up and no billboard is placed.
void FromPlanora1Click(TFormOv3& form)
{
    std::string error;
    const auto p = mx::view::readExchangeFile(MONITOREDFOLDER + "Zelto.xyz", std::time(nullptr), error);
    if (!p)
    {
        ShowMessage(error);
        return;
    }
    centreOn(form, p->x, p->y, p->z);
}

void ExportONC1Click(TFormOv3& form)
{
    // Checked before the file dialog, so the user is not asked for a name that could not be used.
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
                                              form.ViewPanel->width(), form.ViewPanel->height(), error))
        ShowMessage(error);
}

void TFormOv3::Help1Click(QObject* /*Sender*/)
{
    ShowMessage(mx::view::controlPointHelpText());
}

// The form is also the context object of each connection, so Qt drops the connections when the
// form is destroyed and the captured reference is not used after that.
void connectPlaceCommands(TFormOv3& form)
{
    bindCommand(form, form.Help1, &TFormOv3::Help1Click);
    if (form.ExportONC1)
        QObject::connect(form.ExportONC1, &QAction::triggered, &form, [&form] { ExportONC1Click(form); });
    if (form.GotoLatLon1)
        QObject::connect(form.GotoLatLon1, &QAction::triggered, &form, [&form] { GotoLatLon1Click(form); });
    if (form.Findmodelshift1)
        QObject::connect(form.Findmodelshift1, &QAction::triggered, &form,
                         [&form] { Findmodelshift1Click(form); });
    if (form.Markpoint1)
        QObject::connect(form.Markpoint1, &QAction::triggered, &form, [&form] { Markpoint1Click(form); });
    if (form.FromPlanora1)
        QObject::connect(form.FromPlanora1, &QAction::triggered, &form, [&form] { FromPlanora1Click(form); });
    connectFlyThroughCommands(form);
    connectObserverCommands(form);
}
