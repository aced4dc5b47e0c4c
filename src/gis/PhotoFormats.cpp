#include "gis/PhotoFormats.h"

#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <string>

namespace mx::gis
{

bool canShowPhotoFormat(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::string name(extension);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.empty())
        return false;
    if (name == "jpg" || name == "jpeg")
        return true;
    // The image plugins are loaded once per run, so their list is asked for once.
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats.contains(QByteArray::fromStdString(name));
}

} // namespace mx::gis
