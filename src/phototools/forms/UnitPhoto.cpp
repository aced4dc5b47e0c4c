#include "phototools/forms/UnitPhoto.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

TFormPhoto* FormPhoto = nullptr;

namespace
{

constexpr int kWidth_px = 1024, kHeight_px = 768;

} // namespace

TFormPhoto::TFormPhoto(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormPhoto"));
    resize(kWidth_px, kHeight_px);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    Image->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image);
}

void ShowPhotoBigWindow(const std::string& file, double horizontalDistance_m, double heightDifference_m)
{
    if (!FormPhoto)
        FormPhoto = new TFormPhoto(); // lives for the rest of the run, like the other forms
    TFormPhoto& form = *FormPhoto;
    form.FileName = file;
    form.HorizontalDistance_m = horizontalDistance_m;
    form.HeightDifference_m = heightDifference_m;
    form.setWindowTitle(QString::fromStdString(file));
    QImageReader reader(QString::fromStdString(file));
    reader.setAutoTransform(true); // the camera's orientation tag turns the picture upright
    const QImage photo = reader.read();
    if (photo.isNull())
        form.Image->setText(QStringLiteral("Can not display %1").arg(QString::fromStdString(file)));
    else
        form.Image->setPixmap(QPixmap::fromImage(
            photo.scaled(kWidth_px, kHeight_px, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    form.show();
    form.raise();
    form.activateWindow();
}
