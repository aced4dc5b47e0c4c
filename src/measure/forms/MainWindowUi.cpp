/*
 * Answers the questions that the 3D view and the measuring code put to the windows, by passing
 * each on to a dialog, a tool bar button, a web service or an engine call. One QObject, a child of
 * the main window, holds both answer objects: its constructor registers them and its destructor
 * withdraws them, so the registered pointers do not outlive it. Values are read from the widgets
 * at the moment of the call, not cached here. The global BlockDepth is shared with digitizing, and
 * the cancel paths set it to 0.
 */
#include "measure/forms/MainWindowUi.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "measure/Rubberband.h"
#include "measure/TacticalGrid.h"
#include "measure/forms/UnitObjects.h"
#include "panels/PanelGeometry.h"
#include "panels/PanelNames.h"
#include "panels/PanelsState.h"
#include "panels/forms/PanelPlacementCommand.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/UnitPanels.h"
#include "panels/forms/Unit_M.h"
#include "photos/VectorLayers.h"
#include "photos/WebServices.h"
#include "platform/TextUtil.h"
#include "shell/ShellState.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "solar/SiteAddress.h"
#include "view/Billboards.h"
#include "view/SphereMarkers.h"
#include "view/ViewUi.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>

namespace
{

// Holds no state of its own. Questions about visibility test the global dialog pointer first, so
// asking does not bring a dialog into being.
class ViewAnswers final : public mx::view::ViewUi
{
public:
    int billboardSize() const override { return ensureForm_M().SizeRadioGroup->itemIndex(); }
    void chooseBillboardSize(int sizeIndex) override
    {
        // The check box and the global IsBillboardStatic are cleared together so that they agree;
        // choosing a size therefore also ends a static choice.
        TForm_M& dialog = ensureForm_M();
        dialog.SizeRadioGroup->setItemIndex(sizeIndex);
        dialog.BillboardStaticCheck->setChecked(false);
        IsBillboardStatic = false;
    }
    std::optional<mx::view::ChosenSign> chosenSign() const override
    {
        // The sign returned points to a picture owned by the palette dialog, so it must be used
        // while that dialog exists and before another sign is picked.
        return FormObjects ? FormObjects->chosenSign() : std::nullopt;
    }
    bool toolsDialogVisible() const override { return Form_M && Form_M->isVisible(); }
    bool signPaletteVisible() const override { return FormObjects && FormObjects->isVisible(); }
    void showMarkerCount(int count) override
    {
        if (FormOv3)
            FormOv3->setWindowTitle(QString::fromStdString(
                mx::view::markerCountCaption(FormOv3->windowTitle().toStdString(), count)));
    }
    std::string gridCellName(double x, double y) const override { return GetGridName(x, y); }
    double digitizingBlockDepth() const override { return BlockDepth; }
    bool saveLayer(const mx::gis::VectorLayer& layer, const std::string& path, std::string& error) override
    {
        return SaveLayer(layer, path, error);
    }
};

class MeasureAnswers final : public mx::measure::MeasureUi
{
public:
    explicit MeasureAnswers(TFormOv3& form) : m_form(form) {}

    // Fills the dialog's input from the band's two end points, runs the dialog and then reads its
    // widgets. The result is filled in whichever way the dialog was closed, so the caller has to
    // look at modalResult before using the rest.
    mx::measure::MeasureDialogResult confirmMeasurement(const TGIS_Point3D& p1,
                                                        const TGIS_Point3D& p2) override
    {
        TForm_M& dialog = ensureForm_M();
        dialog.input = {};
        dialog.input.pick.layerName = GlobalLayerName;
        dialog.input.pick.first = p1;
        dialog.input.pick.second = p2;
        dialog.input.pick.moveVector = TGIS_Point3D{0, 0, -9999, 0}; // no snap
        // A band that starts on a panel proposes moving that panel onto the corner nearest the
        // band's end; the last click's layer is the panel the band ends on, so the panel is found
        // by the band's first point.
        if (const int first = GetPanelIndexFromCoordinates(p1.X, p1.Y, p1.Z); first >= 0)
        {
            dialog.input.pick.layerName = GetLayerOfPanel(panels[first]);
            // A negative index means that the band ends off the panels; the caption then leaves
            // the second name blank, but the move is still computed from p2.
            const int second = GetPanelIndexFromCoordinates(p2.X, p2.Y, p2.Z);
            dialog.input.pick.moveVector = SnapTile(p1, p2);
            const TGIS_Point3D& move = dialog.input.pick.moveVector;
            dialog.input.snappedCaption =
                mx::core::fieldText(panels[first].Name) + " " +
                (second >= 0 ? mx::core::fieldText(panels[second].Name) : std::string()) + " " +
                mx::platform::format(" Snapped %d %d   %.2lf %.2lf %.2lf", GlobalSnapped[0], GlobalSnapped[1],
                                     move.X, move.Y, move.Z);
        }
        dialog.input.billboardMode = BILLBOARDMODE;
        dialog.input.lastMeasuredArea_m2 = LastmeasuredArea;
        // Captures nothing, so it stays valid for as long as the dialog keeps its input.
        dialog.input.cancelDigitizing = [] { BlockDepth = 0; };
        mx::measure::MeasureDialogResult result;
        result.modalResult = showForm_M();
        result.name = dialog.ID->text().toStdString();
        result.color = dialog.TransparencyColor;
        result.sizeIndex = dialog.SizeRadioGroup->itemIndex();
        result.label = dialog.AnnotateMeasuringCB->isChecked();
        return result;
    }
    void showMeasureDetails(const std::vector<std::string>& lines) override
    {
        QStringList text;
        for (const std::string& line : lines)
            text << QString::fromStdString(line);
        ensureForm_M().Memo1->setPlainText(text.join('\n'));
    }
    std::optional<TColor> chooseBlockColour(TColor current) override
    {
        TColorDialog& colours = ensureForm_M().ColorDialog1;
        colours.Color = current;
        if (!colours.Execute())
            return std::nullopt;
        return colours.Color;
    }
    bool showSolarPanelsDialog(const mx::measure::SolarPanelsProposal&) override
    {
        // The corners come from GlobalPanel and not from the proposal passed in, so the first
        // three points of GlobalPanel.PP must be set before this call.
        const TGIS_Point3D roof[3] = {GlobalPanel.PP[0], GlobalPanel.PP[1], GlobalPanel.PP[2]};
        if (mx::panels::openPanelsDialogForRoof(roof))
            return true;
        BlockDepth = 0; // the roof mode ends with the dialog's Cancel
        return false;
    }
    void layOutPanels(const mx::measure::PanelRoofRequest& r) override
    {
        CreatePanelDAE(r.roof, r.count, r.opacity, r.color1, r.color2, r.thickness_mm, r.tilt_deg, r.repeat,
                       r.gap_mm);
    }
    void showHelp(const std::string& text) override
    {
        m_form.LabelForHelp->setText(QString::fromStdString(text));
    }
    void setSelectMeasuringVisible(bool visible) override
    {
        mx::shell::setControlVisible(m_form.SelectMeasuringBtn, visible);
    }
    void setLookAtVisible(bool visible) override { mx::shell::setControlVisible(m_form.LookAtBtn, visible); }
    void lookAt() override
    {
        // setChecked does not emit clicked, so the button's handler is called by hand after the
        // button is pressed. The depth flag is applied explicitly for the same reason.
        m_form.LookAtBtn->setChecked(true);
        m_form.LookAtBtnClick(nullptr);
    }
    void releaseMeasuringButtons() override
    {
        // The measure tool stays active until the confirmation has taken the band (see the pick
        // handler): ending it now would switch the engine's measuring off under the band.
        for (QToolButton* button : {m_form.MeasureButton, m_form.SelectObservertargetBtn, m_form.DoBillboard})
            if (button)
                button->setChecked(false);
    }
    void pressDepthFlagButton() override
    {
        m_form.DepthFlagBtn->setChecked(true);
        mx::measure::applyDepthFlag(true);
    }
    bool saveViewPicture(const std::string& jpgPath) override
    {
        // A view without width or height is asked for as 1 pixel, so the engine never gets a zero
        // or negative size.
        return Ov3d_Save_Thumbnail_Image(jpgPath.c_str(), std::max(1, m_form.ViewPanel->width()),
                                         std::max(1, m_form.ViewPanel->height())) != 0;
    }
    void openModel(const std::string& path) override
    {
        // The click handler takes no path, so the path goes through this global and must be set
        // before the call.
        GlobalARGVforDebug = path;
        m_form.ReadModelBtnClick(nullptr);
    }
    // The textured roof takes the site's country from the reverse-geocoding service of the reports.
    std::string locationCountry(double lat_deg, double lon_deg) override
    {
        // Stays empty when the service call does not fill it in, so an empty string means that the
        // country is unknown.
        std::string country;
        GetLocationAddress(lat_deg, lon_deg, country);
        return country;
    }
    double terrainElevation(double lat_deg, double lon_deg) override
    {
        return GetTerrainElevation(lat_deg, lon_deg);
    }
    void viewWebMap() override { ViewGoogleMap(); }

private:
    TFormOv3& m_form;
};

// Holds the answers for the life of the main window.
class MainWindowUi final : public QObject
{
public:
    static constexpr const char* kName = "mx.mainWindowUi";
    // The form is the QObject parent and so deletes this object. That happens in a base class
    // destructor, when the TFormOv3 part is already gone, so the destructor here must not use the
    // form.
    explicit MainWindowUi(TFormOv3& form) : QObject(&form), m_measure(form)
    {
        setObjectName(kName);
        mx::view::joinViewUi(&m_view);
        mx::measure::joinMeasureUi(&m_measure);
    }
    ~MainWindowUi() override
    {
        // Withdraws the answers only if they are still the registered ones; answers joined later
        // by another object stay in place.
        if (mx::view::viewUi() == &m_view)
            mx::view::joinViewUi(nullptr);
        if (mx::measure::joinedMeasureUi() == &m_measure)
            mx::measure::joinMeasureUi(nullptr);
    }

private:
    ViewAnswers m_view;
    MeasureAnswers m_measure;
};

} // namespace

void joinMainWindowUi(TFormOv3& form)
{
    // One set of answers per main window: a second call replaces the first.
    delete form.findChild<QObject*>(MainWindowUi::kName, Qt::FindDirectChildrenOnly);
    // Owned by the form, hence no pointer is kept. The old object must be deleted before this
    // line, or the name lookup of a later call could find either of the two.
    new MainWindowUi(form);
}
