/*
 * Shows one facade photo at a time in a window that is made on first use and then kept in
 * FormPhoto. ShowRelevantFacade looks up the photo for a model point and BrowswPhotoClick steps to
 * another one that exists; both pass the file to ShowPhotoBigWindow and then call SelectLine with
 * it. ShowPhotoBigWindow records the file in THE_JPG once it is open. ShowOnModelClick works in
 * the other direction: it writes a viewport file for the facade and restores the 3D view from it.
 */
#include "phototools/forms/UnitPhoto.h"

#include "engine/ov3dx.h"
#include "gis/forms/ViewerWnd.h"
#include "photos/FacadePhotos.h"
#include "photos/PhotosState.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"
#include "view/ViewState.h"
#include "view/Viewports.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// Null until the first photo is asked for, so code that uses it has to check.
TFormPhoto* FormPhoto = nullptr;

namespace
{

constexpr int kClientWidth_px = 470, kClientHeight_px = 318;
// The single precision 1.1 widened to double, about 1.10000002, and not the double 1.1.
constexpr double kWheelFactor = static_cast<double>(1.1f);

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRaise(false);
    button->setToolTip(QStringLiteral("Change oblique imges"));
    return button;
}

} // namespace

TFormPhoto::TFormPhoto(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    // A top-level window of its own: it gets its own taskbar entry.
    setObjectName(QStringLiteral("FormPhoto"));
    setWindowTitle(QStringLiteral("FormPhoto"));
    setFont(QFont(QStringLiteral("Tahoma")));
    resize(kClientWidth_px, kClientHeight_px);

    GIS = new TGIS_ViewerWnd(this);
    GIS->setObjectName(QStringLiteral("GIS"));
    GIS->setFrameShape(QFrame::NoFrame);
    GIS->setBackgroundBrush(QColor(1, 1, 1));
    StatusBar2 = new QStatusBar(this);
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(GIS, 1);
    layout->addWidget(StatusBar2);

    BrowswPhoto = new QWidget(this);
    BrowswPhoto->setObjectName(QStringLiteral("BrowswPhoto"));
    BrowswPhoto->setToolTip(QStringLiteral("Change oblique imges"));
    BrowswPhoto->setGeometry(0, 0, 75, 33);
    auto* arrows = new QHBoxLayout(BrowswPhoto);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    BrowswPhotoPrevious = arrowButton(BrowswPhoto, Qt::LeftArrow, "BrowswPhotoPrevious");
    BrowswPhotoNext = arrowButton(BrowswPhoto, Qt::RightArrow, "BrowswPhotoNext");
    arrows->addWidget(BrowswPhotoPrevious);
    arrows->addWidget(BrowswPhotoNext);
    // The arrows are in none of the window's layouts and lie over the viewer's top left corner;
    // raising them keeps the viewer from covering them.
    BrowswPhoto->raise();

    PhotoGisPopmenu = new QMenu(this);
    PhotoGisPopmenu->setObjectName(QStringLiteral("PhotoGisPopmenu"));
    const auto item = [this](const char* name, const char* caption)
    {
        QAction* action = PhotoGisPopmenu->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        return action;
    };
    GisPopupZoomWindow1 = item("GisPopupZoomWindow1", "Zoom window mode");
    Gis2PopupZoomDynamic1 = item("Gis2PopupZoomDynamic1", "Zoom dynamic mode");
    Gis2PopupFullview1 = item("Gis2PopupFullview1", "Zoom to extent");
    N1 = PhotoGisPopmenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    ShowOnModel = item("ShowOnModel", "Show on model");
    GIS->setPopupMenu(PhotoGisPopmenu);
    // The viewport is the area the photo is drawn in. Watching it rather than the window catches
    // each change of that area, whatever caused it.
    GIS->viewport()->installEventFilter(this);

    connect(GIS, &TGIS_ViewerWnd::mouseDown, this, &TFormPhoto::GISMouseDown);
    connect(GIS, &TGIS_ViewerWnd::mouseUp, this, &TFormPhoto::GISMouseUp);
    connect(GIS, &TGIS_ViewerWnd::mouseWheel, this, &TFormPhoto::GISMouseWheel);
    connect(GisPopupZoomWindow1, &QAction::triggered, this, &TFormPhoto::GisPopupZoomWindow1Click);
    connect(Gis2PopupZoomDynamic1, &QAction::triggered, this, &TFormPhoto::Gis2PopupZoomDynamic1Click);
    connect(Gis2PopupFullview1, &QAction::triggered, this, &TFormPhoto::Gis2PopupFullview1Click);
    connect(ShowOnModel, &QAction::triggered, this, &TFormPhoto::ShowOnModelClick);
    connect(BrowswPhotoPrevious, &QToolButton::clicked, this, [this] { BrowswPhotoClick(-1); });
    connect(BrowswPhotoNext, &QToolButton::clicked, this, [this] { BrowswPhotoClick(+1); });
}

// Only reacts to the resize and lets the event go on to the viewport.
bool TFormPhoto::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GIS->viewport() && event->type() == QEvent::Resize)
        FormResize();
    return QWidget::eventFilter(watched, event);
}

// Any button starts panning, with or without modifier keys. A zoom mode chosen from the menu is
// left as it is.
void TFormPhoto::GISMouseDown(QMouseEvent* /*event*/)
{
    if (GIS->mode() == mx::gis::ViewerMode::Select)
        GIS->setMode(mx::gis::ViewerMode::Drag);
}

// Returns to Select from zoom modes as well, so a choice in the menu holds until the next release.
void TFormPhoto::GISMouseUp(QMouseEvent* /*event*/)
{
    GIS->setMode(mx::gis::ViewerMode::Select);
}

// Only the sign of the turn counts. Three steps up enlarge by about 1.33, and three steps down
// take that back.
void TFormPhoto::GISMouseWheel(QWheelEvent* event, bool& Handled)
{
    const QPointF at = event->position();
    GIS->zoomBy(event->angleDelta().y() > 0 ? kWheelFactor : 1.0 / kWheelFactor, at);
    Handled = true;
}

// The whole photo is shown again after each resize, so a zoom set by the user does not outlive it.
void TFormPhoto::FormResize()
{
    GIS->zoomToFullExtent();
}

void TFormPhoto::GisPopupZoomWindow1Click()
{
    GIS->setMode(mx::gis::ViewerMode::Zoom);
}

void TFormPhoto::Gis2PopupZoomDynamic1Click()
{
    GIS->setMode(mx::gis::ViewerMode::ZoomEx);
}

void TFormPhoto::Gis2PopupFullview1Click()
{
    GIS->zoomToFullExtent();
}

// Add is -1 for the left arrow and +1 for the right one. Files that are gone from the disk are
// passed over and come back in missing, to be named in the trace and the status bar.
void TFormPhoto::BrowswPhotoClick(int Add)
{
    SSetTextOv3(0, mx::platform::format("Zoom: %.2f", GIS->zoom()));
    int idx = -1;
    std::vector<std::string> missing;
    const std::string photo = mx::photos::nextExistingFacade(Add, idx, missing);
    std::string notice;
    for (const std::string& skipped : missing)
    {
        mx::shell::trace("Facade photo missing, skipped: " + skipped);
        // Only the first name gets the heading: two lost files give "Missing, skipped: a.jpg,
        // b.jpg".
        notice += (notice.empty() ? "Missing, skipped: " : ", ") + mx::platform::fileNameOf(skipped);
    }
    // Without a photo the window keeps the one it shows, and the notice still appears.
    if (!photo.empty())
    {
        // There is no clicked point when browsing, so the title gives both distances as 0.0.
        ShowPhotoBigWindow(photo, 0, 0);
        SelectLine(photo);
    }
    // Has to follow ShowPhotoBigWindow, which writes its own notice into the same status bar and
    // would replace this one.
    if (!notice.empty())
        StatusBar2->showMessage(QString::fromStdString(notice));
}

void TFormPhoto::ShowOnModelClick()
{
    // A starting value, which stands if the engine call leaves it untouched.
    double fov = 30.0;
    Ov3d_GetCameraFieldOfView(&fov);
    const std::vector<std::string> lines = mx::photos::facadeViewportLines(fov, cameraZAngle);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const std::string file = KORVEL_T + "Facade.vpt";
    std::string error;
    // RestoreViewport reads the file, so a failed write must stop here; an older Facade.vpt could
    // otherwise be restored in its place.
    if (!mx::platform::writeAtomically(file, text, error))
    {
        ShowMessage(error);
        return;
    }
    RestoreViewport(file);
}

void ShowPhotoBigWindow(const std::string& photoFile, float DistXY, float DistZ)
{
    if (!FormPhoto)
        FormPhoto = new TFormPhoto(); // lives for the rest of the run, like the other forms
    TFormPhoto& form = *FormPhoto;
    std::string error;
    if (!form.GIS->open(photoFile, error))
    {
        ShowMessage(error);
        return;
    }
    // Set only after the photo has opened, so THE_JPG and the title do not change when a file
    // fails.
    THE_JPG = photoFile;
    form.setWindowTitle(QString::fromStdString(mx::platform::fileNameOf(photoFile) +
                                               mx::platform::format(" DXY: %.1f DZ: %.1f", DistXY, DistZ)));
    form.GIS->zoomToFullExtent();
    form.GIS->invalidateWholeMap();
    form.StatusBar2->showMessage(QString::fromStdString(form.GIS->damageNotice()));
    if (form.isVisible())
        return; // a window in use keeps its place and size
    const mx::gis::MapExtent photo =
        form.GIS->layerCount() ? form.GIS->layer(0)->extent() : mx::gis::MapExtent{};
    // A photo without height counts as square, which avoids dividing by zero here and by a zero
    // factor below.
    const float factor = photo.height() > 0 ? static_cast<float>(photo.width() / photo.height()) : 1.0f;
    if (form.isMinimized())
        form.showNormal();
    const QRect screen = form.screen() ? form.screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    int w = form.width(), h = form.height();
    // One side is kept and the other cut to the photo's shape. From 470 by 318, a ratio of about
    // 1.48, a 3:2 photo keeps the width and gets a height of 313, while a 3:4 photo keeps the
    // height and gets a width of 238.
    if (static_cast<float>(w) / static_cast<float>(h) > factor)
        w = static_cast<int>(static_cast<float>(h) * factor);
    else
        h = static_cast<int>(static_cast<float>(w) / factor);
    form.resize(w, h);
    // right() is the last pixel that still belongs to the screen, hence the + 1: with 1919 and a
    // frame 470 wide the window starts at 1450 and ends flush with the right edge.
    form.move(screen.right() + 1 - form.frameGeometry().width(), screen.top());
    form.show();
}

void ShowRelevantFacade(const TGIS_Point3D& P, bool showLocationChecked)
{
    // Leaves before the cancel at the end as well, so without facades or with the option off the
    // selection is not touched.
    if (DezeFacades == 0 || !showLocationChecked)
        return;
    float dxy = 0, dz = 0;
    const std::string photo = FindRelevantFacade(P, dxy, dz);
    // A listed photo may be gone from the disk; then the window stays as it is and SelectLine is
    // not called.
    if (!photo.empty() && mx::platform::isExistingFile(photo))
    {
        ShowPhotoBigWindow(photo, dxy, dz);
        SelectLine(photo);
    }
    // Runs whether or not a photo was shown, and after SelectLine.
    Ov3d_MeasureList_Cancel_Selected_Line();
}
