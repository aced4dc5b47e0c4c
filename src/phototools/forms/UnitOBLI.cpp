/*
 * Shows one photo of the list OOO in a viewer window and keeps a set of globals in step with it:
 * FormOBLI is the window, OBLI_O the photo its tools work on, _Oblisimun and _OblisimunL the
 * layers of its markers. ShowObliqueBigWindow is the way in: it makes the window if needed, opens
 * the photo, fits the window to it and marks the clicked point. A press in the viewer is first
 * turned into a photo point and stored, and the tools start from that stored point. The marker
 * layers live in the viewer, so their pointers must be cleared whenever it closes or opens a
 * photo.
 */
#include "phototools/forms/UnitOBLI.h"

#include "gis/forms/ViewerLayer.h"
#include "gis/forms/ViewerWnd.h"
#include "photos/PhotosState.h"
#include "phototools/ObliqueTools.h"
#include "phototools/PhotoToolsState.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace
{

// The window's client area at design size, and the status bar.
constexpr int kDesignWidth_px = 489, kDesignHeight_px = 338, kStatusHeight_px = 19;
// The bytes run blue, green, red from high to low: no blue, full green and full red make yellow.
constexpr int kYellow = 0x00FFFF;
constexpr int kClickedPointSize_px = 15;
// A turn back divides by the same step, so one step in and one step out return to the old zoom,
// but for rounding.
constexpr float kWheelStep = 1.1f;

QPointF toQt(const mx::gis::GisPoint& p)
{
    return {p.x, p.y};
}

} // namespace

// ---- Browse arrows ------------------------------------------------------------------------------

TObliqueArrows::TObliqueArrows(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BrowswObliques"));
    setToolTip(QStringLiteral("Parse oblique imges"));
    setFixedSize(75, 33);
    setCursor(Qt::PointingHandCursor);
}

void TObliqueArrows::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().mid().color());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawLine(width() / 2, 2, width() / 2, height() - 3);
    painter.setBrush(palette().buttonText());
    painter.setPen(Qt::NoPen);
    // half is the middle of the left half, a quarter of the width. At 75 pixels it is 18.75, so
    // the left arrow has its tip at 11.75 and its base at 23.75; the right arrow is the mirror
    // image about 3 * half = 56.25, with its tip at 63.25.
    const double cy = height() / 2.0, half = width() / 4.0;
    painter.drawPolygon(
        QPolygonF({QPointF(half - 7, cy), QPointF(half + 5, cy - 8), QPointF(half + 5, cy + 8)}));
    painter.drawPolygon(
        QPolygonF({QPointF(3 * half + 7, cy), QPointF(3 * half - 5, cy - 8), QPointF(3 * half - 5, cy + 8)}));
}

// Any mouse button counts. The widget only reports where it was pressed; the direction follows
// later from x and the widget's width, in BrowswObliquesMouseDown.
void TObliqueArrows::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT pressed(at.x(), at.y());
    event->accept();
}

// ---- The window ---------------------------------------------------------------------------------

TFormOBLI::TFormOBLI(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormOBLI"));
    setAttribute(Qt::WA_DeleteOnClose); // freed after closing
    setWindowTitle(QStringLiteral("Oblique photo"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* splitter = new QWidget(this); // ControLegendSplitter: a black bar at the left edge
    splitter->setObjectName(QStringLiteral("ControLegendSplitter"));
    splitter->setFixedWidth(2);
    splitter->setStyleSheet(QStringLiteral("background: black"));
    row->addWidget(splitter);
    GIS = new TGIS_ViewerWnd(this);
    GIS->setObjectName(QStringLiteral("GIS"));
    GIS->setBackgroundBrush(QColor(1, 1, 1));
    row->addWidget(GIS, 1);
    column->addLayout(row, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(kStatusHeight_px);
    StatusBar1->setSizeGripEnabled(false);
    // Panels of 500 and 50 pixels, which never keep the window from fitting a narrow photo.
    for (int i = 0; i < 2; ++i)
    {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setMinimumWidth(0);
        StatusPanels[i]->setMaximumWidth(i == 0 ? 500 : 50);
        StatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StatusBar1->addWidget(StatusPanels[i], i == 0 ? 10 : 1);
    }
    column->addWidget(StatusBar1);

    KeyTrap = new QLineEdit(this); // outside the visible area: it only takes the keys
    KeyTrap->setObjectName(QStringLiteral("KeyTrap"));
    KeyTrap->setGeometry(-267, 0, 100, 20);
    // The filter gets the keys typed into the edit, which works only while KeyTrap has the focus;
    // FormActivate gives it the focus.
    KeyTrap->installEventFilter(this);

    // The arrows are in no layout, so they lie over the top left corner of the window. They stay
    // hidden until FormActivate finds more than one photo to browse.
    BrowswObliques = new TObliqueArrows(this);
    BrowswObliques->move(0, 0);
    BrowswObliques->hide();
    connect(BrowswObliques, &TObliqueArrows::pressed, this, &TFormOBLI::BrowswObliquesMouseDown);

    ObliiGisPopmenu = new QMenu(this);
    ObliiGisPopmenu->setObjectName(QStringLiteral("ObliiGisPopmenu"));
    // Makes one menu entry and ties it to a member function. The handlers are called with a null
    // Sender, so they must not use it.
    auto item = [this](const char* name, const char* caption, void (TFormOBLI::*handler)(QObject*))
    {
        QAction* action = ObliiGisPopmenu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(nullptr); });
        return action;
    };
    Distance1 = item("Distance1", "Distance", &TFormOBLI::Distance1Click);
    Report1 = item("Report1", "Report", &TFormOBLI::Report1Click);
    Clear1 = item("Clear1", "Clear", &TFormOBLI::Clear1Click);
    Saveimage1 = item("Saveimage1", "Save image", &TFormOBLI::Saveimage1Click);
    ExportFile = item("ExportFile", "Export the file", &TFormOBLI::ExportFileClick);
    ObliiGisPopmenu->addSeparator();
    GisPopupZoomWindow1 =
        item("GisPopupZoomWindow1", "Zoom window mode", &TFormOBLI::GisPopupZoomWindow1Click);
    Gis2PopupZoomDynamic1 =
        item("Gis2PopupZoomDynamic1", "Zoom dynamic mode", &TFormOBLI::Gis2PopupZoomDynamic1Click);
    Gis2PopupFullview1 = item("Gis2PopupFullview1", "Zoom to extent", &TFormOBLI::Gis2PopupFullview1Click);
    ObliiGisPopmenu->addSeparator();
    CloseMnu = item("CloseMnu", "Close", &TFormOBLI::CloseMnuClick);
    GIS->setPopupMenu(ObliiGisPopmenu);

    connect(GIS, &TGIS_ViewerWnd::mouseDown, this, &TFormOBLI::GISMouseDown);
    connect(GIS, &TGIS_ViewerWnd::mouseUp, this, &TFormOBLI::GISMouseUp);
    connect(GIS, &TGIS_ViewerWnd::mouseWheel, this, &TFormOBLI::GISMouseWheel);

    // The design size plus the 2 pixel bar at the left and the status bar below: 491 by 357. It
    // serves as the box for the first photo, before the user has sized the window.
    m_box = QSize(kDesignWidth_px + 2, kDesignHeight_px + kStatusHeight_px);
    resize(m_box);
    FormCreate(nullptr);
}

// A closed window is deleted some time after FormClose has run, and a new one may exist by then.
// The comparison keeps the old window from clearing the new one's pointer; without a close event
// before, it clears its own.
TFormOBLI::~TFormOBLI()
{
    if (FormOBLI == this)
        FormOBLI = nullptr;
}

void TFormOBLI::FormCreate(QObject* /*Sender*/)
{
    _Oblisimun = nullptr;
}

// Runs whenever the window becomes the active one. The stored press is forgotten, so a tool chosen
// after coming back from another window asks for a new click instead of using an old point.
void TFormOBLI::FormActivate(QObject* /*Sender*/)
{
    LastObliMouseDownptg = {mx::phototools::kNoPress, mx::phototools::kNoPress};
    KeyTrap->setFocus();
    BrowswObliques->setVisible(relevants > 1);
    BrowswObliques->raise();
}

// A change of size goes back to the whole photo and drops the zoom in use. ShowObliqueBigWindow
// therefore sets its centre and zoom only after the window has been sized and shown.
void TFormOBLI::FormResize(QObject* /*Sender*/)
{
    GIS->zoomToFullExtent();
}

// Clearing FormOBLI here, ahead of the deletion, turns GL2Text, REPAINT2 and AddSimun into calls
// that do nothing, and makes the next ShowObliqueBigWindow build a new window. The marker layers
// go with the viewer's contents, so their pointers go too.
void TFormOBLI::FormClose(QObject* /*Sender*/)
{
    GIS->close();
    FormOBLI = nullptr;
    _Oblisimun = _OblisimunL = nullptr;
}

bool TFormOBLI::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate(this);
    return QWidget::event(e);
}

void TFormOBLI::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A size the window was not fitted to is the user's: later photos are fitted into it.
    if (size() != m_fitted)
        m_box = size();
    FormResize(this);
}

void TFormOBLI::closeEvent(QCloseEvent* e)
{
    FormClose(this);
    e->accept();
}

// Only looks at the key: the event is not consumed and still reaches KeyTrap.
bool TFormOBLI::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == KeyTrap && e->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(e);
        KeyTrapKeyDown(KeyTrap, key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, e);
}

void TFormOBLI::fitToPhoto(float factor)
{
    const mx::phototools::WindowSize fitted =
        mx::phototools::fitToPhoto({m_box.width(), m_box.height()}, factor);
    // Must be set before resize, because resizeEvent compares the new size with it. The other way
    // round the fitted size would be taken for the user's, and the box would shrink from photo to
    // photo.
    m_fitted = QSize(fitted.width, fitted.height);
    resize(m_fitted);
}

// Escape clears all five flags. Any other key stores its modifiers and marks both mouse buttons as
// up.
void TFormOBLI::KeyTrapKeyDown(QObject* /*Sender*/, int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape)
        ResetShifts2();
    else
        SetShifts2(modifiers, Qt::NoButton);
    REPAINT2();
}

void TFormOBLI::GISMouseDown(QMouseEvent* event)
{
    // The press before this one is kept first, since completeDistance draws its line between the
    // two. Every button counts as a press, so the popup menu's tools work on the point that was
    // right-clicked.
    PrevObliMouseDownptg = LastObliMouseDownptg;
    const QPoint at = event->position().toPoint();
    LastObliMouseDownptg = Screen2Map(*GIS, at.x(), at.y());
    if (INDISTANCE)
        // After the press is through: the measure dialog that follows is modal.
        QTimer::singleShot(0, this, &TFormOBLI::completeDistance);
    SetShifts2(event->modifiers(), event->buttons());
    // A plain left press pans until GISMouseUp. With Shift, Ctrl or Alt held the viewer stays in
    // Select, and a zoom mode chosen from the menu is not replaced by panning.
    const bool plain = !(shift2 || ctrl2 || alt2);
    if (event->button() == Qt::LeftButton && plain && GIS->mode() == mx::gis::ViewerMode::Select)
        GIS->setMode(mx::gis::ViewerMode::Drag);
}

// Each release goes back to Select, whatever the mode was, so a zoom mode chosen from the menu
// holds only until the next release.
void TFormOBLI::GISMouseUp(QMouseEvent* /*event*/)
{
    ResetShifts2();
    GIS->setMode(mx::gis::ViewerMode::Select);
}

// Only the direction of the turn counts, not its size: deltas of 120 and 240 both enlarge by 1.1,
// and zero or less shrinks by it.
void TFormOBLI::GISMouseWheel(QWheelEvent* event, bool& handled)
{
    GIS->zoomBy(event->angleDelta().y() > 0 ? kWheelStep : 1.0 / kWheelStep, event->position());
    GL2Text(1, "Scale " + GIS->scaleAsText());
    handled = true;
}

// Serial is the index into OOO. Handing on the present zoom keeps the magnification from photo to
// photo; with 0 the next photo would come up in full view.
void TFormOBLI::BrowswObliquesMouseDown(int X, int /*Y*/)
{
    Serial = mx::phototools::browseStep(Serial, relevants, X, BrowswObliques->width());
    ShowObliqueBigWindow(Serial, static_cast<float>(GIS->zoom()));
}

void TFormOBLI::GisPopupZoomWindow1Click(QObject* /*Sender*/)
{
    GIS->setMode(mx::gis::ViewerMode::Zoom);
}

void TFormOBLI::Gis2PopupZoomDynamic1Click(QObject* /*Sender*/)
{
    GIS->setMode(mx::gis::ViewerMode::ZoomEx);
}

void TFormOBLI::Gis2PopupFullview1Click(QObject* /*Sender*/)
{
    GIS->zoomToFullExtent();
}

void TFormOBLI::Zoomtoextents1Click(QObject* /*Sender*/)
{
    if (const mx::gis::ViewerLayer* photo = GIS->layer(0))
        GIS->setVisibleExtent(photo->extent());
}

void TFormOBLI::Zoomwindow1Click(QObject* /*Sender*/)
{
    GIS->setMode(mx::gis::ViewerMode::Zoom);
}

void TFormOBLI::Zoomdynamic1Click(QObject* /*Sender*/)
{
    GIS->setMode(mx::gis::ViewerMode::ZoomEx);
}

// ---- Operations of the window's unit -----------------------------------------------------------

void ShowObliqueBigWindow(int Ifound, float Zoom)
{
    if (Ifound < 0 || Ifound >= relevants)
        return;
    // Distance, Report and Export read OBLI_O and not the list, so this line decides which photo
    // they work on.
    OBLI_O = OOO[Ifound];
    if (OBLI_O.Proj.empty())
        return;
    if (!FormOBLI)
    {
        FormOBLI = new TFormOBLI();
        FormOBLI->move(0, 0);
    }
    TFormOBLI& form = *FormOBLI;
    TGIS_ViewerWnd& gis = *form.GIS;
    // The viewer stays locked until photo, markers and view are all set. Both ways out from here
    // have to unlock it; the failing one does so before its message, which would otherwise hold up
    // the program with the viewer locked.
    gis.lock();
    std::string error;
    if (!gis.open(OBLI_O.Proj, error))
    {
        gis.unlock();
        ShowMessage(error);
        return;
    }
    _Oblisimun = _OblisimunL = nullptr; // opening replaced every layer, markers included
    const mx::gis::MapExtent extent = gis.fullExtent();
    if (OBLI_O.RotationDeg != 0)
        gis.setRotation(OBLI_O.RotationDeg, extent.center());
    // The extent was read before the turn, so the factor is that of the unturned photo: 6000 by
    // 4000 gives 1.5.
    const float factor = static_cast<float>(extent.width()) / static_cast<float>(extent.height());
    form.setWindowTitle(QString::fromStdString(mx::phototools::obliqueTitle(OBLI_O, relevants)));
    // Back to a normal window first, since the fitted size is meant for one that is neither
    // maximised nor minimised.
    form.setWindowState(form.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    form.fitToPhoto(factor);
    form.show();
    form.raise();
    // Has to come before the centring and the zoom below, which it would undo.
    gis.zoomToFullExtent();
    double px = 0, py = 0;
    // The projection is tried only when fpc is above 1, and px and py count only when it succeeds.
    // Otherwise the photo keeps its full view and gets no marker.
    const bool marked = OBLI_O.fpc > 1.0f && Ob_World2Pic(ForOBLIpoint.X, ForOBLIpoint.Y,
                                                          static_cast<float>(ForOBLIpoint.Z), OBLI_O, px, py);
    if (marked)
    {
        AddSimun({px, py}, kYellow, kClickedPointSize_px);
        gis.setCenter(QPointF(px, py));
    }
    // Report needs the photo's camera model: hidden for a drone photo, back for the next oblique.
    form.Report1->setVisible(mx::photos::hasCameraModel(OBLI_O));
    // Comes after zoomToFullExtent, which sets a zoom of its own. Zero or less keeps that one.
    if (Zoom > 0)
        gis.setZoom(Zoom);
    // Written for each photo, so that the notice of the one before does not stay.
    GL2Text(0, gis.damageNotice());
    gis.invalidateWholeMap();
    gis.unlock();
}

void AddSimun(const mx::gis::GisPoint& ptg, int C, int size)
{
    if (!FormOBLI)
        return;
    TGIS_ViewerWnd& gis = *FormOBLI->GIS;
    // The pointer is null after a photo was opened and after Clear, so the first marker from then
    // on makes the layer anew.
    if (!_Oblisimun)
    {
        _Oblisimun = &gis.addVectorLayer("Oblisimun");
        _Oblisimun->setMarkerSize_px(10);
    }
    // Simunshp is the marker added last, whether a point or a line.
    Simunshp = _Oblisimun->addShape(mx::gis::pointShape(toQt(ptg), C, size));
    SetZorder(gis);
    gis.invalidateWholeMap();
}

void AddSimun(const mx::gis::GisPoint& ptg1, const mx::gis::GisPoint& ptg2, int C, int width)
{
    if (!FormOBLI)
        return;
    TGIS_ViewerWnd& gis = *FormOBLI->GIS;
    if (!_OblisimunL)
        _OblisimunL = &gis.addVectorLayer("OblisimunL");
    Simunshp = _OblisimunL->addShape(mx::gis::lineShape({toQt(ptg1), toQt(ptg2)}, C, width));
    SetZorder(gis);
    gis.invalidateWholeMap();
}

void SetZorder(TGIS_ViewerWnd& GIS)
{
    const int n = GIS.layerCount();
    if (n == 0)
        return;
    std::vector<mx::phototools::ZORDER> table(static_cast<std::size_t>(n));
    // Moving a layer in the stack may change the layers' numbers. The pointers are therefore
    // collected first, and the old number in an entry only serves to look them up here.
    std::vector<mx::gis::ViewerLayer*> layers(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        mx::gis::ViewerLayer& layer = *GIS.layer(i);
        layers[static_cast<std::size_t>(i)] = &layer;
        auto kind = mx::phototools::LayerKind::Pixel;
        if (layer.kind() == mx::gis::ViewerLayer::Kind::Vector)
        {
            // The shape with uid 1 decides for the whole layer. A vector layer without it counts
            // as OtherShapes, as do points and lines.
            const mx::gis::ViewerShape* first = layer.shapeByUid(1);
            kind = !first || first->type != mx::gis::ShapeType::Polygon
                       ? mx::phototools::LayerKind::OtherShapes
                   : first->filled ? mx::phototools::LayerKind::FilledPolygons
                                   : mx::phototools::LayerKind::ClearPolygons;
        }
        auto& entry = table[static_cast<std::size_t>(i)];
        entry.Name = layer.name();
        entry.layer = i;
        entry.ZOrder = GIS.zOrder(layer);
        entry.NewZOrder = mx::phototools::zOrderKey(entry.Name, kind, entry.ZOrder);
    }
    // Stable, so that layers with equal keys keep their order. With keys 1, 5 and 9 the layer of 1
    // is sent to the bottom first and that of 9 last, which leaves 9 lowest and 1 on top.
    std::stable_sort(table.begin(), table.end(),
                     [](const auto& a, const auto& b) { return mx::phototools::ZO_compare(a, b) < 0; });
    // Each layer in turn to the bottom: the stack ends top to bottom in ascending key order.
    for (const auto& entry : table)
        GIS.setZOrder(*layers[static_cast<std::size_t>(entry.layer)], 9999);
}

mx::gis::GisPoint Screen2Map(const TGIS_ViewerWnd& GIS, int X, int Y)
{
    const QPointF map = GIS.screenToMap(QPointF(X, Y));
    return {map.x(), map.y()};
}

QPoint Map2Screen(const TGIS_ViewerWnd& GIS, const mx::gis::GisPoint& pt)
{
    const QPointF screen = GIS.mapToScreen(QPointF(pt.x, pt.y));
    return {static_cast<int>(screen.x()), static_cast<int>(screen.y())};
}

// The margin itself counts as inside: with XMin 0, a point at x = -2 is in and one at -2.5 is out.
bool InGIS(const mx::gis::MapExtent& ex, const mx::gis::GisPoint& P)
{
    return !(ex.XMin > P.x + 2.0 || ex.YMin > P.y + 2.0 || P.x > ex.XMax + 2.0 || P.y > ex.YMax + 2.0);
}

// Looks for a gap on either axis and negates the result. Extents from 0 to 10 and from 10 to 20
// share an edge and count as overlapping.
bool OverlapGIS(const mx::gis::MapExtent& ex1, const mx::gis::MapExtent& ex2)
{
    return !(ex2.XMin > ex1.XMax || ex2.YMin > ex1.YMax || ex1.XMin > ex2.XMax || ex1.YMin > ex2.YMax);
}

void GL2Text(int i, const std::string& TT)
{
    if (i < 0 || i > 1 || !FormOBLI)
        return;
    FormOBLI->StatusPanels[i]->setText(QString::fromStdString(TT));
    // repaint draws before it returns, so the text shows even when a long operation keeps the
    // event loop waiting.
    FormOBLI->StatusBar1->repaint();
}

void REPAINT2()
{
    if (FormOBLI)
        FormOBLI->GIS->invalidateWholeMap();
}

// All five flags are replaced together, so nothing of the earlier state remains.
void SetShifts2(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    shift2 = modifiers.testFlag(Qt::ShiftModifier);
    ctrl2 = modifiers.testFlag(Qt::ControlModifier);
    alt2 = modifiers.testFlag(Qt::AltModifier);
    Ldown2 = buttons.testFlag(Qt::LeftButton);
    Rdown2 = buttons.testFlag(Qt::RightButton);
}

void ResetShifts2()
{
    shift2 = ctrl2 = alt2 = Ldown2 = Rdown2 = false;
}
