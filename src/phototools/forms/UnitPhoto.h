#pragma once
// The photo window: one facade or drone photo, fitted into the window, its file name in the
// caption. Made on first use and kept for the run.

#include <QWidget>

#include <string>

class QLabel;

class TFormPhoto : public QWidget
{
public:
    explicit TFormPhoto(QWidget* Owner = nullptr);

    QLabel* Image = nullptr;
    // What the window shows: the photo file, and the horizontal distance and height difference
    // [m] of the picked point from the camera (0 when unknown).
    std::string FileName;
    double HorizontalDistance_m = 0, HeightDifference_m = 0;
};

extern TFormPhoto* FormPhoto;

// Shows the photo file in the photo window (made on first use) and brings the window to the
// front; a file that is no readable picture is named in the window instead.
void ShowPhotoBigWindow(const std::string& file, double horizontalDistance_m, double heightDifference_m);
