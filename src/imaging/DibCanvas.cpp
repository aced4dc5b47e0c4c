// Drawing on an image: a QPainter over the pixel rows themselves for direct-colour formats,
// over a 32-bit copy that is encoded back on EndDrawing for palette formats.
#include "imaging/Dib.h"
#include "imaging/detail/PixelRules.h"

#include <QImage>
#include <QPainter>

#include <vector>

using namespace mx::imaging::detail;

// Gives callers a QPainter on the image and puts the result back into the stored rows.
// BeginDrawing picks a QImage format for the current variant and either wraps fBits directly or
// decodes into a copy; GetDIBCanvas starts this on demand. EndDrawing encodes a copy back before
// releasing everything, so drawing on a copy reaches the image only through it. fCanvas marks an
// open session, and fCanvasIsCopy tells EndDrawing which route was taken.
void TDibImage::BeginDrawing()
{
    if (fCanvas || fDibMem.h == 0 || !fPDib || !fInfoHeader || !fBits)
        return;
    UnCompress();
    // Tested again because UnCompress works on the same pixel data.
    if (!fBits || fBytesPerScanLine == 0)
        return;
    const int width = GetWidth(), height = GetHeight();
    QImage::Format format = QImage::Format_Invalid;
    switch (fVariant)
    {
    case Variant::V24:
        format = QImage::Format_BGR888;
        break;
    case Variant::V32:
        format = QImage::Format_RGB32;
        break;
    case Variant::V32bm:
        if (masksAre(fBitfield, 0xFF0000, 0xFF00, 0xFF))
            format = QImage::Format_RGB32;
        break;
    case Variant::V16:
        format = QImage::Format_RGB555;
        break;
    case Variant::V16bm:
        if (masksAre(fBitfield, 0x7C00, 0x03E0, 0x001F))
            format = QImage::Format_RGB555;
        else if (masksAre(fBitfield, 0xF800, 0x07E0, 0x001F))
            format = QImage::Format_RGB16;
        break;
    default:
        break;
    }
    if (format != QImage::Format_Invalid)
    {
        // QImage neither copies nor owns fBits here, so the buffer must stay in place until the
        // canvas is released.
        fCanvasImage = new QImage(fBits, width, height, qsizetype(fBytesPerScanLine), format);
        fCanvasIsCopy = false;
    }
    else
    {
        fCanvasImage = new QImage(width, height, QImage::Format_RGB32);
        if (fCanvasImage->isNull())
        {
            delete fCanvasImage;
            fCanvasImage = nullptr;
            return;
        }
        // Dividing by the 3 bytes of a TRGB drops up to two bytes; the two extra elements more
        // than cover them.
        std::vector<TRGB> row(size_t(GetDecodeScanSize() / 3 + 2));
        for (int y = 0; y < height; ++y)
        {
            DecodeScanline(uint32_t(y), row.data());
            auto* out = reinterpret_cast<QRgb*>(fCanvasImage->scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(row[size_t(x)].Red, row[size_t(x)].Green, row[size_t(x)].Blue);
        }
        fCanvasIsCopy = true;
    }
    fCanvas = new QPainter(fCanvasImage);
    // Bottom-up rows lie in memory from the bottom of the picture: flip so that y runs down.
    if (!fCanvasIsCopy && !GetIsDibTopDown())
    {
        // Maps y to height - y: with height 10, picture row 0 lands in memory row 9.
        fCanvas->translate(0, height);
        fCanvas->scale(1, -1);
    }
}

void TDibImage::EndDrawing()
{
    if (!fCanvas)
        return;
    // The painter must finish before the image's pixels are read.
    fCanvas->end();
    if (fCanvasIsCopy && fBits)
    {
        HandlerAside aside(*this);
        const int width = GetWidth(), height = GetHeight();
        std::vector<TRGB> row(size_t(GetDecodeScanSize() / 3 + 2));
        for (int y = 0; y < height; ++y)
        {
            const auto* in = reinterpret_cast<const QRgb*>(fCanvasImage->constScanLine(y));
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = TRGB{uint8_t(qBlue(in[x])), uint8_t(qGreen(in[x])), uint8_t(qRed(in[x]))};
            EncodeScanline(uint32_t(y), row.data());
        }
    }
    EndDrawingFreeMem();
}

// Releases without writing back, so a copy's drawing is lost if EndDrawing has not encoded it
// first. The painter goes before the image it paints on.
void TDibImage::EndDrawingFreeMem()
{
    if (fCanvas && fCanvas->isActive())
        fCanvas->end();
    delete fCanvas;
    fCanvas = nullptr;
    delete fCanvasImage;
    fCanvasImage = nullptr;
    fCanvasIsCopy = false;
}

QPainter* TDibImage::GetDIBCanvas()
{
    // The result is still null when BeginDrawing declines to start.
    if (!fCanvas)
        BeginDrawing();
    return fCanvas;
}
