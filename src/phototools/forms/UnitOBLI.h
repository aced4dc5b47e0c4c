#pragma once
// The oblique photo window: one photo of the photo list OOO in the map viewer, the clicked point
// of the 3D view marked on it, arrows to browse the list, the wheel zooming about the cursor, the
// left button panning, and a popup menu with the tools (distance, report, clear, save image,
// export the file, close) and the zoom modes. Made on first use, freed when closed.
//
// The viewer shows the photo in its pixel frame: x from 0 at the left edge to the width, y from 0
// at the top edge down to minus the height, so a map point of the viewer is a photo point.

#include "gis/CoordinateSystem.h"
#include "gis/MapView.h"

#include <QWidget>

#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QStatusBar;
class QWheelEvent;
class TGIS_ViewerWnd;

namespace mx::gis
{
class ViewerLayer;
}

// The browse arrows: a left and a right arrow side by side; a press anywhere on them is reported
// with its position.
class TObliqueArrows : public QWidget
{
    Q_OBJECT
public:
    explicit TObliqueArrows(QWidget* parent);

Q_SIGNALS:
    void pressed(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class TFormOBLI : public QWidget
{
public:
    explicit TFormOBLI(QWidget* Owner = nullptr);
    ~TFormOBLI() override;

    // ---- Controls, in declared order
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[2] = {};
    QLineEdit* KeyTrap = nullptr;
    TGIS_ViewerWnd* GIS = nullptr;
    TObliqueArrows* BrowswObliques = nullptr;
    QMenu* ObliiGisPopmenu = nullptr;
    QAction* Distance1 = nullptr;
    QAction* Report1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* Saveimage1 = nullptr;
    QAction* ExportFile = nullptr;
    QAction* GisPopupZoomWindow1 = nullptr;
    QAction* Gis2PopupZoomDynamic1 = nullptr;
    QAction* Gis2PopupFullview1 = nullptr;
    QAction* CloseMnu = nullptr;

    // ---- Window events
    void FormCreate(QObject* Sender);
    void FormActivate(QObject* Sender);
    void FormResize(QObject* Sender);
    void FormClose(QObject* Sender);
    void KeyTrapKeyDown(QObject* Sender, int key, Qt::KeyboardModifiers modifiers);
    void GISMouseDown(QMouseEvent* event);
    void GISMouseUp(QMouseEvent* event);
    void GISMouseWheel(QWheelEvent* event, bool& handled);
    void BrowswObliquesMouseDown(int X, int Y);

    // ---- Popup menu: zoom modes
    void GisPopupZoomWindow1Click(QObject* Sender);
    void Gis2PopupZoomDynamic1Click(QObject* Sender);
    void Gis2PopupFullview1Click(QObject* Sender);
    // Operations the window offers without a control: the photo's extent, and the two zoom modes.
    void Zoomtoextents1Click(QObject* Sender);
    void Zoomwindow1Click(QObject* Sender);
    void Zoomdynamic1Click(QObject* Sender);

    // ---- Popup menu: tools (UnitOBLITools.cpp)
    void Distance1Click(QObject* Sender);
    void Report1Click(QObject* Sender);
    void Clear1Click(QObject* Sender);
    void Cleanobjects1Click(QObject* Sender);
    void Clean3DClick(QObject* Sender);
    void Saveimage1Click(QObject* Sender);
    void ExportFileClick(QObject* Sender);
    void CloseMnuClick(QObject* Sender);
    // The second point of a distance measurement, at the press just recorded.
    void completeDistance();

    // Sets the window's outer size for a photo of aspect factor (width / height), fitted into the
    // size the user last gave the window.
    void fitToPhoto(float factor);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QSize m_box;    // the window's size as the user gave it
    QSize m_fitted; // the size the window was last fitted to
};

// Shows entry Ifound of OOO, creating the window when there is none: the photo opened in the
// viewer, turned by its rotation, the clicked point ForOBLIpoint marked in yellow and centred (a
// photo with a camera model only), the title, and the window fitted to the photo. With Zoom > 0
// the viewer takes that zoom at the end. An empty image path changes nothing; a photo that cannot
// be opened is named in a message.
void ShowObliqueBigWindow(int Ifound, float Zoom);

// A point marker at photo point ptg: a circle size pixels across in colour C (0x00BBGGRR), in the
// window's point layer (made when there is none); then SetZorder and a repaint.
void AddSimun(const mx::gis::GisPoint& ptg, int C, int size);
// A line marker from ptg1 to ptg2, width pixels wide, in the window's line layer.
void AddSimun(const mx::gis::GisPoint& ptg1, const mx::gis::GisPoint& ptg2, int C, int width);
// Restacks the viewer's layers by their drawing keys (phototools/ObliqueTools.h): the photo at the
// bottom, the marker layers over it in their former order.
void SetZorder(TGIS_ViewerWnd& GIS);
// The photo point under window pixel (X, Y), the viewer's turn undone; and the inverse, each
// coordinate truncated toward zero.
mx::gis::GisPoint Screen2Map(const TGIS_ViewerWnd& GIS, int X, int Y);
QPoint Map2Screen(const TGIS_ViewerWnd& GIS, const mx::gis::GisPoint& pt);
// True unless P lies more than 2 units outside ex on some side.
bool InGIS(const mx::gis::MapExtent& ex, const mx::gis::GisPoint& P);
// True when the extents overlap or touch.
bool OverlapGIS(const mx::gis::MapExtent& ex1, const mx::gis::MapExtent& ex2);
// Panel i of the window's status bar shows TT at once; nothing for i < 0 or without a window.
void GL2Text(int i, const std::string& TT);
// Redraws the whole photo view.
void REPAINT2();
// The modifier state of a key or press; and all five false.
void SetShifts2(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
void ResetShifts2();
