#include "engine/io/TextureFile.h"

#include "engine/scene/Scene.h"
#include "platform/ImageFile.h"
#include "platform/SystemInfo.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <set>

namespace mx::engine
{

namespace
{

constexpr long long kMegabyte = 1 << 20;
constexpr long long kBytesPerPixel = 8; // 16-bit pictures decode to 8 bytes a pixel
constexpr int kQtDefaultLimit_MB = 128;

// What one decode may take [MB]: a picture at the texture limit, never less than Qt's default.
long long decodeBudget_MB(int limit_px)
{
    const long long side = std::max(1, limit_px);
    return std::max<long long>(kQtDefaultLimit_MB,
                               (side * side * kBytesPerPixel + kMegabyte - 1) / kMegabyte);
}

// Prepares the reader: the size to decode to and the allocation guard for it. False with
// reason set when the picture cannot be read or is too large.
bool prepare(QImageReader& reader, const std::string& file, int limit_px, std::string& reason)
{
    if (reader.device() && mx::platform::jpegScanCount(*reader.device()) > mx::platform::kMaxJpegScans)
    {
        reason = "texture " + file + " is a JPEG of more than " +
                 std::to_string(mx::platform::kMaxJpegScans) +
                 " scans, which would take minutes to decode; it is not shown";
        return false;
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
    {
        reason = "texture " + file + " cannot be read: " + reader.errorString().toStdString();
        return false;
    }
    const int limit = std::max(1, limit_px);
    QSize target = size;
    if (size.width() > limit || size.height() > limit)
        target = size.scaled(limit, limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Formats without scaled decoding read the whole picture first and scale afterwards.
    const QSize decoded = reader.supportsOption(QImageIOHandler::ScaledSize) ? target : size;
    const long long need_MB =
        (static_cast<long long>(decoded.width()) * decoded.height() * kBytesPerPixel + kMegabyte - 1) /
        kMegabyte;
    if (need_MB > decodeBudget_MB(limit))
    {
        reason = "texture " + file + " is too large to decode (" + std::to_string(size.width()) + " x " +
                 std::to_string(size.height()) + " pixels)";
        return false;
    }
    // The guard is process-wide; it is only ever raised, to what this picture needs.
    if (need_MB + 1 > QImageReader::allocationLimit())
        QImageReader::setAllocationLimit(static_cast<int>(need_MB + 1));
    if (target != size)
        reader.setScaledSize(target);
    return true;
}

} // namespace

std::uint64_t TextureBudget::defaultTotal_bytes()
{
    constexpr std::uint64_t kGigabyte = std::uint64_t(1) << 30;
    const mx::platform::MemoryInfo memory = mx::platform::readMemoryInfo();
    return memory.valid ? std::max(kGigabyte, memory.totalBytes / 4) : kGigabyte;
}

TextureBudget& textureBudget()
{
    static TextureBudget budget;
    return budget;
}

std::uint64_t textureBytes(QSize size_px)
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(0, size_px.width())) *
                                 static_cast<std::uint64_t>(std::max(0, size_px.height()));
    return pixels * 4 + pixels * 4 / 3;
}

int sideWithinBudget(QSize declared_px, int limit_px, std::uint64_t left_bytes)
{
    if (!declared_px.isValid() || declared_px.isEmpty())
        return std::max(1, limit_px);
    int side = std::min(std::max(1, limit_px), std::max(declared_px.width(), declared_px.height()));
    // side never exceeds the picture's larger side, so this only ever scales down.
    const auto fits = [&](int s) {
        return textureBytes(declared_px.scaled(s, s, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))) <=
               left_bytes;
    };
    while (!fits(side))
    {
        if (side <= kMinBudgetSide_px)
            return 0;
        side = std::max(kMinBudgetSide_px, side / 2);
    }
    return side;
}

QSize declaredTextureSize(const std::string& file)
{
    QFile device;
    if (!mx::platform::openForReading(device, file))
        return {};
    QImageReader reader(&device, mx::platform::imageFormatOf(device, file));
    return reader.size();
}

QImage loadTexture(const std::string& file, int limit_px, std::string& reason)
{
    QFile device;
    mx::platform::openForReading(device, file);
    QImageReader reader(&device, mx::platform::imageFormatOf(device, file));
    if (!prepare(reader, file, limit_px, reason))
        return {};
    QImage image = reader.read();
    if (image.isNull())
        reason = "texture " + file + " cannot be decoded: " + reader.errorString().toStdString();
    return image;
}

bool textureLoads(const std::string& file, int limit_px, std::string& reason)
{
    QFile device;
    mx::platform::openForReading(device, file);
    QImageReader reader(&device, mx::platform::imageFormatOf(device, file));
    return prepare(reader, file, limit_px, reason);
}

void checkTextures(const LayerList& layers, int limit_px, std::vector<std::string>& warnings)
{
    std::set<std::string> checked;
    for (const auto& l : layers)
    {
        const std::string& file = l->material.textureFile;
        if (file.empty() || !checked.insert(file).second)
            continue;
        std::string reason;
        if (!textureLoads(file, limit_px, reason))
            warnings.push_back(reason);
    }
}

} // namespace mx::engine
