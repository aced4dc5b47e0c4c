// Writes the sign pictures the program ships beside itself for the palette of the Objects dialog:
// small 24-bit BMPs (48 x 48 pixels, drawn on white, which billboards show as transparent) into
// the folder given as the only argument. Every sign is drawn here from simple shapes.
//
// A sign's file name becomes its caption and the group name of the icons placed with it, so the
// names hold no blanks, commas or "|" (and neither "SPHERE" nor "CRANE", which place markers).

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr int kSide_px = 48;

const QColor kInk(30, 30, 30);

void warning(QPainter& p)
{
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(QColor(250, 200, 0));
    p.drawPolygon(QPolygonF({QPointF(24, 4), QPointF(44, 42), QPointF(4, 42)}));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(22, 16, 4, 14));
    p.drawEllipse(QPointF(24, 36), 2.5, 2.5);
}

void noEntry(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 20, 20));
    p.drawEllipse(QPointF(24, 24), 21, 21);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(10, 20, 28, 8));
}

void redFlag(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawRect(QRectF(10, 4, 3, 40));
    p.setBrush(QColor(220, 30, 30));
    p.drawPolygon(QPolygonF({QPointF(13, 5), QPointF(40, 13), QPointF(13, 22)}));
}

void tree(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 75, 30));
    p.drawRect(QRectF(21, 32, 6, 12));
    p.setBrush(QColor(30, 140, 40));
    p.drawPolygon(QPolygonF({QPointF(24, 3), QPointF(40, 24), QPointF(8, 24)}));
    p.drawPolygon(QPolygonF({QPointF(24, 12), QPointF(43, 35), QPointF(5, 35)}));
}

void ladder(QPainter& p)
{
    p.setPen(QPen(QColor(140, 90, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 4), QPointF(15, 44));
    p.drawLine(QPointF(33, 4), QPointF(33, 44));
    for (int y = 9; y <= 39; y += 7)
        p.drawLine(QPointF(15, y), QPointF(33, y));
}

void person(QPainter& p)
{
    p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(24, 9), 5, 5);
    p.drawLine(QPointF(24, 15), QPointF(24, 30));
    p.drawLine(QPointF(12, 21), QPointF(36, 21));
    p.drawLine(QPointF(24, 30), QPointF(15, 44));
    p.drawLine(QPointF(24, 30), QPointF(33, 44));
}

void northArrow(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 60, 180));
    p.drawPolygon(QPolygonF({QPointF(24, 3), QPointF(38, 26), QPointF(28, 26), QPointF(28, 45),
                             QPointF(20, 45), QPointF(20, 26), QPointF(10, 26)}));
}

void inverter(QPainter& p)
{
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(QColor(190, 195, 200));
    p.drawRoundedRect(QRectF(6, 6, 36, 36), 4, 4);
    QPainterPath wave;
    wave.moveTo(12, 24);
    wave.cubicTo(QPointF(16, 12), QPointF(20, 12), QPointF(24, 24));
    wave.cubicTo(QPointF(28, 36), QPointF(32, 36), QPointF(36, 24));
    p.setPen(QPen(QColor(200, 120, 0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
}

struct Sign
{
    const char* file;
    std::function<void(QPainter&)> draw;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<Sign> signs = {
        {"Warning.bmp", warning},  {"NoEntry.bmp", noEntry},   {"RedFlag.bmp", redFlag},
        {"Tree.bmp", tree},        {"Ladder.bmp", ladder},     {"Person.bmp", person},
        {"North.bmp", northArrow}, {"Inverter.bmp", inverter},
    };
    for (const Sign& sign : signs)
    {
        QImage picture(kSide_px, kSide_px, QImage::Format_RGB888);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            sign.draw(painter);
        }
        const std::string path = (folder / sign.file).string();
        // Written beside, then renamed, so a build stopped halfway leaves no half picture.
        const std::string part = path + ".part";
        if (!picture.save(QString::fromStdString(part), "BMP"))
        {
            std::fprintf(stderr, "cannot write %s\n", part.c_str());
            return 1;
        }
        std::filesystem::rename(part, path, ec);
        if (ec)
        {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
