#pragma once
// The models window: a table of models (the catalogue "models.csv" or the list of unanalysed
// models) with the selected model's picture; from it a model is opened, shown on the web map or
// given a ".prj", or deleted with its folder. One window for the run, shown without being modal.

#include <QWidget>

#include <string>

class TGIS_ViewerWnd;
class QLabel;
class QPushButton;
class QTableWidget;
class QWheelEvent;

class TFormModels : public QWidget
{
public:
    explicit TFormModels(QWidget* Owner = nullptr);
    ~TFormModels() override;

    QWidget* Panel1 = nullptr;
    QTableWidget* WorkBookGrid1 = nullptr;
    QWidget* Panel2 = nullptr;
    TGIS_ViewerWnd* GIS = nullptr; // the model's picture
    QLabel* LabelkamaModels = nullptr;
    QPushButton* OpenThe3DModelBtn = nullptr;
    QPushButton* ShowOnMap = nullptr;
    QPushButton* DeleteModelBtn = nullptr;
    QPushButton* ShowOpenPlanora = nullptr; // the sibling 2D program is not here: never shown

    // Loads the CSV file into the grid (its first line the header, fields quoted where needed) with
    // columnCount columns or as many as a line holds, then sorts it by column sortColumn, newest first.
    // No row is chosen afterwards (the selected model, its picture and place are cleared). False,
    // with a message, when the file cannot be read.
    bool loadTable(const std::string& csvFile, int columnCount, int sortColumn);

    // Row ARow (0 is the header row) chosen: the model, its picture and the buttons.
    void WorkBookGrid1SelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);
    void OpenThe3DModelBtnClick(QObject* Sender);
    void ShowOnMapClick(QObject* Sender);
    void DeleteModelBtnClick(QObject* Sender);
    // Panel1 takes the width Panel2 leaves; both fill the height.
    void FormResize(QObject* Sender);
    void GISMouseWheel(QObject* Sender, int WheelDelta, bool& Handled);

    // Shows the window maximised on the screen it is on: sized once to the screen's free area, so
    // every button can be reached, raised and made active.
    void showOnScreen();

protected:
    void resizeEvent(class QResizeEvent* event) override;

private:
    void showPicture(const std::string& picture);
};

// The selected row's model, picture and place (file-scope state of the window).
extern std::string MODEL, IMAGE;
extern double ModelLat, ModelLon, ModelEast, ModelNorth;

extern TFormModels* FormModels;

// The window, made on first use and kept for the run.
TFormModels& ensureFormModels();
