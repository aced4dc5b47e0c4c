#include "engine/io/TextureFile.h"

#include "engine/scene/Scene.h"
#include "platform/ImageFile.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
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

std::uint64_t pixelsOf(QSize size_px)
{
    return static_cast<std::uint64_t>(std::max(0, size_px.width())) *
           static_cast<std::uint64_t>(std::max(0, size_px.height()));
}

// The size a picture of the declared size is decoded to for limit_px: itself when it fits, else
// scaled down with its aspect kept.
QSize targetSize(QSize declared_px, int limit_px)
{
    const int limit = std::max(1, limit_px);
    if (declared_px.width() <= limit && declared_px.height() <= limit)
        return declared_px;
    return declared_px.scaled(limit, limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The size libjpeg decodes a picture of the declared size to for target: it scales by M/8, M the
// smallest that keeps the picture at or above the target (as Qt asks it to).
QSize jpegDecodedSize(QSize declared_px, QSize target_px)
{
    if (target_px == declared_px || target_px.width() <= 0 || target_px.height() <= 0)
        return declared_px;
    const double f = std::min(double(declared_px.width()) / target_px.width(),
                              double(declared_px.height()) / target_px.height());
    const int eighths = std::clamp(static_cast<int>(std::ceil(8.0 / f)), 1, 8);
    return QSize((declared_px.width() * eighths + 7) / 8, (declared_px.height() * eighths + 7) / 8);
}

int bytesPerPixelOf(QImage::Format format)
{
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return bits > 0 ? (bits + 7) / 8 : static_cast<int>(kBytesPerPixel);
}

// Prepares the reader: the size to decode to (within limit_px), checked against what one decode
// of a texture limited to textureLimit_px may take. False with reason set when the picture cannot
// be read or is too large.
bool prepare(QImageReader& reader, const std::string& file, int limit_px, int textureLimit_px,
             std::string& reason)
{
    prepareTextureDecoding();
    QIODevice* device = reader.device();
    if (device && mx::platform::jpegScanCount(*device) > mx::platform::kMaxJpegScans)
    {
        reason = "texture " + file + " is a JPEG of more than " +
                 std::to_string(mx::platform::kMaxJpegScans) +
                 " scans, which would take minutes to decode; it is not shown";
        return false;
    }
    // libjpeg holds every coefficient of a picture it decodes in several passes, whatever size it
    // is decoded to: counted before anything is decoded.
    const std::uint64_t coefficients = device ? mx::platform::jpegCoefficientBytes(*device) : 0;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
    {
        reason = "texture " + file + " cannot be read: " + reader.errorString().toStdString();
        return false;
    }
    if (coefficients > mx::platform::kMaxJpegCoefficientBytes)
    {
        reason = mx::platform::format("texture %s is a progressive JPEG of %d x %d pixels, whose decoding "
                                      "would take %llu MB; it is not shown",
                                      file.c_str(), size.width(), size.height(),
                                      static_cast<unsigned long long>(coefficients >> 20));
        return false;
    }
    const QSize target = targetSize(size, limit_px);
    // Only libjpeg decodes scaled; other formats read the whole picture first and scale afterwards.
    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    const QSize decoded = jpeg ? jpegDecodedSize(size, target) : size;
    const long long need_MB =
        (static_cast<long long>(decoded.width()) * decoded.height() * bytesPerPixelOf(reader.imageFormat()) +
         kMegabyte - 1) /
        kMegabyte;
    if (need_MB > decodeBudget_MB(std::max(limit_px, textureLimit_px)))
    {
        reason = "texture " + file + " is too large to decode (" + std::to_string(size.width()) + " x " +
                 std::to_string(size.height()) + " pixels)";
        return false;
    }
    if (target != size)
        reader.setScaledSize(target);
    return true;
}

} // namespace

void prepareTextureDecoding()
{
    // Qt's allocation guard is process-wide and read by every decode on any thread: it is raised
    // once, to what the largest texture limit allows, and each decode is checked against its own
    // limit in prepare() instead.
    constexpr int kLargestTextureLimit_px = 32768;
    static std::once_flag raised;
    std::call_once(raised,
                   []
                   {
                       const long long need_MB = decodeBudget_MB(kLargestTextureLimit_px) + 1;
                       if (need_MB > QImageReader::allocationLimit())
                           QImageReader::setAllocationLimit(static_cast<int>(need_MB));
                   });
}

TextureHeader readTextureHeader(const std::string& file)
{
    TextureHeader header;
    QFile device;
    if (!mx::platform::openForReading(device, file))
        return header;
    const QByteArray format = mx::platform::imageFormatOf(device, file);
    header.jpeg = format == "jpeg" || format == "jpg";
    if (header.jpeg)
        header.coefficient_bytes = mx::platform::jpegCoefficientBytes(device);
    QImageReader reader(&device, format);
    header.declared_px = reader.size();
    header.decodedBytesPerPixel = bytesPerPixelOf(reader.imageFormat());
    return header;
}

std::uint64_t textureBytes(QSize size_px)
{
    const std::uint64_t pixels = pixelsOf(size_px);
    return pixels * 4 + pixels * 4 / 3;
}

std::uint64_t decodeTransientBytes(const TextureHeader& header, QSize target_px)
{
    const QSize declared = header.declared_px;
    if (!declared.isValid() || declared.isEmpty())
        return 0;
    const QSize decoded = header.jpeg ? jpegDecodedSize(declared, target_px) : declared;
    std::uint64_t bytes = header.coefficient_bytes +
                          pixelsOf(decoded) * static_cast<std::uint64_t>(header.decodedBytesPerPixel);
    if (decoded != target_px)
        bytes += pixelsOf(target_px) * 4; // the picture scaled to its target, until it is drawn
    return bytes;
}

std::uint64_t TextureBudget::defaultTotal_bytes()
{
    constexpr std::uint64_t kGigabyte = std::uint64_t(1) << 30;
    const mx::platform::MemoryInfo memory = mx::platform::readMemoryInfo();
    return memory.valid ? std::max(kGigabyte, memory.totalBytes / 4) : kGigabyte;
}

std::uint64_t TextureBudget::total_bytes() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_total;
}

void TextureBudget::setTotal_bytes(std::uint64_t total)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_total = total;
}

std::uint64_t TextureBudget::held_bytes() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_held;
}

std::uint64_t TextureBudget::left_bytes() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    const std::uint64_t taken = m_held + m_reserved;
    return taken < m_total ? m_total - taken : 0;
}

void TextureBudget::hold(std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_held += bytes;
}

void TextureBudget::release(std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_held -= std::min(bytes, m_held);
}

void TextureBudget::giveBack(std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_reserved -= std::min(bytes, m_reserved);
}

int TextureBudget::reserveSide(const TextureHeader& header, int limit_px, Reservation& reservation)
{
    reservation = Reservation();
    const std::lock_guard<std::mutex> hold(m_lock);
    const std::uint64_t taken = m_held + m_reserved;
    const int side = sideWithinBudget(header, limit_px, taken < m_total ? m_total - taken : 0);
    if (side == 0)
        return 0;
    const QSize target = targetSize(header.declared_px, side);
    reservation.m_budget = this;
    reservation.m_bytes = textureBytes(target) + decodeTransientBytes(header, target);
    m_reserved += reservation.m_bytes;
    return side;
}

TextureBudget::Reservation::Reservation(Reservation&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

TextureBudget::Reservation& TextureBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other)
    {
        if (m_budget)
            m_budget->giveBack(m_bytes);
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

TextureBudget::Reservation::~Reservation()
{
    if (m_budget)
        m_budget->giveBack(m_bytes);
}

void TextureBudget::Reservation::shrinkTo(std::uint64_t bytes)
{
    if (!m_budget || bytes >= m_bytes)
        return;
    m_budget->giveBack(m_bytes - bytes);
    m_bytes = bytes;
}

TextureBudget& textureBudget()
{
    static TextureBudget budget;
    return budget;
}

int sideWithinBudget(const TextureHeader& header, int limit_px, std::uint64_t left_bytes)
{
    const QSize declared_px = header.declared_px;
    if (!declared_px.isValid() || declared_px.isEmpty())
        return std::max(1, limit_px);
    int side = std::min(std::max(1, limit_px), std::max(declared_px.width(), declared_px.height()));
    // side never exceeds the picture's larger side, so this only ever scales down.
    const auto fits = [&](int s)
    {
        const QSize target = targetSize(declared_px, s);
        return textureBytes(target) + decodeTransientBytes(header, target) <= left_bytes;
    };
    while (!fits(side))
    {
        if (side <= kMinBudgetSide_px)
            return 0;
        side = std::max(kMinBudgetSide_px, side / 2);
    }
    return side;
}

QImage loadTexture(const std::string& file, int limit_px, std::string& reason, int textureLimit_px)
{
    QFile device;
    mx::platform::openForReading(device, file);
    QImageReader reader(&device, mx::platform::imageFormatOf(device, file));
    if (!prepare(reader, file, limit_px, textureLimit_px, reason))
        return {};
    QImage image = reader.read();
    if (image.isNull())
        reason = "texture " + file + " cannot be decoded: " + reader.errorString().toStdString();
    return image;
}

DecodedTexture decodeTexture(const std::string& file, int limit_px, TextureBudget& budget)
{
    DecodedTexture decoded;
    const TextureHeader header = readTextureHeader(file);
    const QSize declared = header.declared_px;
    // The size the header declares decides, before anything is decoded, how large the picture
    // may come in: within its own limit and within what the budget has left.
    const int side = budget.reserveSide(header, limit_px, decoded.reservation);
    const auto budgetText = [&]
    {
        return mx::platform::format("the textures shown take %llu MB of their %llu MB",
                                    static_cast<unsigned long long>(budget.held_bytes() >> 20),
                                    static_cast<unsigned long long>(budget.total_bytes() >> 20));
    };
    if (side == 0)
    {
        decoded.notes.push_back(mx::platform::format("texture %s (%d x %d pixels) is not shown: ",
                                                     file.c_str(), declared.width(), declared.height()) +
                                budgetText());
        return decoded;
    }
    std::string reason;
    QImage image = loadTexture(file, side, reason, limit_px);
    if (image.isNull())
    {
        decoded.notes.push_back(reason);
        decoded.reservation = TextureBudget::Reservation();
        return decoded;
    }
    if (side < std::min(limit_px, std::max(declared.width(), declared.height())))
        decoded.notes.push_back(
            mx::platform::format("texture %s is shown at %d x %d pixels instead of %d x %d: ", file.c_str(),
                                 image.width(), image.height(), declared.width(), declared.height()) +
            budgetText());
    // Converted and turned in place: a large picture is never held three times over. Texture row
    // 0 is the bottom (v = 0), so the picture goes up bottom row first.
    image = std::move(image).convertToFormat(QImage::Format_RGBA8888);
    image = std::move(image).mirrored();
    // What stays until it is drawn: the picture and the room of its drawn texture.
    decoded.reservation.shrinkTo(textureBytes(image.size()) +
                                 static_cast<std::uint64_t>(image.sizeInBytes()));
    decoded.image = std::move(image);
    return decoded;
}

bool textureLoads(const std::string& file, int limit_px, std::string& reason)
{
    QFile device;
    mx::platform::openForReading(device, file);
    QImageReader reader(&device, mx::platform::imageFormatOf(device, file));
    return prepare(reader, file, limit_px, limit_px, reason);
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
