#pragma once
// The photo window: one facade photo in the shared map viewer, zoom and pan in it, the next or
// previous facade photo, and "Show on model", which turns the 3D view towards the photographed
// spot. Made at program start (or on first use) and kept for the run; closing only hides it.

#include "core/PanelStruct.h"

#include <QWidget>

#include <string>

class QAction;
class QMenu;
class QMouseEvent;
class QStatusBar;
class QToolButton;
class QWheelEvent;
class TGIS_ViewerWnd;

class TFormPhoto : public QWidget
{
public:
    explicit TFormPhoto(QWidget* Owner = nullptr);

    QStatusBar* StatusBar2 = nullptr; // the skipped photos of a browsing step
    TGIS_ViewerWnd* GIS = nullptr;
    // The up-down buttons at the top left: previous and next facade photo.
    QWidget* BrowswPhoto = nullptr;
    QToolButton* BrowswPhotoPrevious = nullptr;
    QToolButton* BrowswPhotoNext = nullptr;
    QMenu* PhotoGisPopmenu = nullptr;
    QAction* GisPopupZoomWindow1 = nullptr;
    QAction* Gis2PopupZoomDynamic1 = nullptr;
    QAction* Gis2PopupFullview1 = nullptr;
    QAction* N1 = nullptr;
    QAction* ShowOnModel = nullptr;

    // A press in select mode drags the photo; every release returns to select mode, so a zoom
    // mode chosen from the menu lasts one drag.
    void GISMouseDown(QMouseEvent* event);
    void GISMouseUp(QMouseEvent* event);
    void GISMouseWheel(QWheelEvent* event, bool& Handled);
    void FormResize();
    void GisPopupZoomWindow1Click();
    void Gis2PopupZoomDynamic1Click();
    void Gis2PopupFullview1Click();
    // Add +1 for the next photo, -1 for the previous one.
    void BrowswPhotoClick(int Add);
    void ShowOnModelClick();

protected:
    // The viewer shows the whole photo whenever its own size changes (after the window's layout
    // has placed it).
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TFormPhoto* FormPhoto;

// Shows the photo photoFile in the photo window with DistXY and DistZ [m] in its caption; the window
// is placed at the screen's right edge in the photo's proportions when it was not shown, and
// keeps its place and size otherwise. A photo that cannot be shown is told and the window keeps
// what it showed.
void ShowPhotoBigWindow(const std::string& photoFile, float DistXY, float DistZ);

// The facade step of a photo search at point P (project coordinates): with facade records and
// "Show location" checked, the photo whose hit point lies nearest P is shown and its line
// highlighted.
void ShowRelevantFacade(const TGIS_Point3D& P, bool showLocationChecked);
