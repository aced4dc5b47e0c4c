#include "photos/VectorFileListing.h"

#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <limits>

namespace mx::photos
{

namespace
{

constexpr const char* kShapeTypeNames[] = {"Unknown", "Deleted", "Point",      "MultiPoint", "Arc",
                                           "Polygon", "Complex", "MultiPatch", "Null"};
constexpr TColor kImportLineColour = 0xFF0000;  // blue
constexpr TColor kImportPointColour = 0x0000FF; // red

std::string typeName(gis::GisShapeType type)
{
    const int i = static_cast<int>(type);
    return i >= 0 && i < 9 ? kShapeTypeNames[i] : "Unknown";
}

std::string shortDate(const gis::GisValue& value)
{
    const auto date = gis::dateOf(value);
    if (!date)
        return value.text;
    return QLocale::system()
        .toString(QDate(date->year, date->month, date->day), QLocale::ShortFormat)
        .toStdString();
}

std::string numberText(const std::string& fieldName, double value)
{
    const bool isInt = value >= std::numeric_limits<std::int32_t>::min() &&
                       value <= std::numeric_limits<std::int32_t>::max() &&
                       value == static_cast<double>(static_cast<std::int32_t>(value));
    if (isInt)
        return platform::format("%d", static_cast<std::int32_t>(value));
    if (platform::equalsNoCase(fieldName, "CameraLat") || platform::equalsNoCase(fieldName, "CameraLon"))
        return platform::format("%lf %lf", value, value * 180.0 / 3.141592653589793);
    return platform::format("%lf", value);
}

std::string fieldLine(const gis::GisField& field, const gis::GisValue& value, bool firstShape)
{
    std::string v = " ", t = " ";
    switch (field.type)
    {
    case gis::GisFieldType::String:
        v = value.text;
        t = firstShape ? "STRING" : " ";
        break;
    case gis::GisFieldType::Date:
        v = shortDate(value);
        t = firstShape ? "DATE" : " ";
        break;
    case gis::GisFieldType::Number:
    case gis::GisFieldType::Float:
        v = numberText(field.name, value.number);
        t = firstShape ? (field.type == gis::GisFieldType::Number ? "NUMBER" : "FLOAT") : " ";
        break;
    case gis::GisFieldType::Boolean:
    case gis::GisFieldType::Color:
        break;
    }
    return field.name + " " + v + " " + t + "\n";
}

std::string shapeBlock(const gis::FeatureLayer& layer, const gis::GisShape& shape)
{
    std::string text =
        platform::format("\n UID  %6d %s Length %.2f Area=%.2f %s\n", shape.uid, typeName(shape.type).c_str(),
                         static_cast<double>(static_cast<float>(shape.length)),
                         static_cast<double>(static_cast<float>(shape.area)), shape.hidden ? "Hidden" : " ");
    for (std::size_t f = 0; f < layer.fields().size() && f < shape.values.size(); ++f)
        text += fieldLine(layer.fields()[f], shape.values[f], shape.uid == 1);
    const bool degrees = 1000.0 > (shape.extent.isEmpty() ? 0.0 : shape.extent.XMin);
    for (const auto& part : shape.parts)
        for (std::size_t j = 0; j < part.size(); ++j)
        {
            const gis::GisPoint3& p = part[j];
            text += degrees ? platform::format("%8d%16.7lf %16.7lf %10.2lf %10.2lf \n", static_cast<int>(j),
                                               p.x, p.y, p.z, p.m)
                            : platform::format("%8d%12.2lf %10.2lf %10.2lf %10.2lf \n", static_cast<int>(j),
                                               p.x, p.y, p.z, p.m);
        }
    return text;
}

TGIS_Point3D pointOf(const gis::GisPoint3& p)
{
    return {p.x, p.y, p.z, p.m};
}

} // namespace

std::string shapeListing(const gis::FeatureLayer& layer, const std::string& layerName,
                         const std::string& path)
{
    std::string text;
    if (!layer.comments().empty())
        text += "Comments: " + layer.comments() + "\n";
    const gis::Envelope e = layer.extent();
    const double xMin = e.isEmpty() ? 0 : e.XMin, xMax = e.isEmpty() ? 0 : e.XMax;
    const double yMin = e.isEmpty() ? 0 : e.YMin, yMax = e.isEmpty() ? 0 : e.YMax;
    const std::string pathText = path.empty() ? " NO PATH" : path;
    text += 1000.0 > xMin
                ? platform::format("\n File %s  Xmin,Xmax,Ymin,YMax  Extremes %.7lf %.7lf %.7lf %.7lf \n",
                                   pathText.c_str(), xMin, xMax, yMin, yMax)
                : platform::format("\n File %s           Extremes %.2lf %.2lf %.2lf %.2lf \n",
                                   pathText.c_str(), xMin, xMax, yMin, yMax);
    text += "Name is " + layerName + "\n";
    std::string error;
    if (!layer.forEachShape(
            [&](const gis::GisShape& shape)
            {
                text += shapeBlock(layer, shape);
                return true;
            },
            error))
        text += "\n" + error + "\n";
    return text;
}

ImportPlan planShapeImport(const gis::FeatureLayer& layer, const gis::CoordinateSystem& modelSystem)
{
    ImportPlan plan;
    const gis::CoordinateSystem& fileSystem = layer.coordinateSystem();
    const bool convert = fileSystem && modelSystem && !fileSystem.isSame(modelSystem);
    int unconverted = 0;
    auto place = [&](const gis::GisPoint3& p) -> std::optional<TGIS_Point3D>
    {
        if (!convert)
            return pointOf(p);
        const auto wgs84 = fileSystem.toWgs84({p.x, p.y});
        const auto model = wgs84 ? modelSystem.fromWgs84(*wgs84) : std::nullopt;
        if (!model)
        {
            ++unconverted;
            return std::nullopt;
        }
        return TGIS_Point3D{model->x, model->y, p.z, p.m};
    };
    std::optional<TGIS_Point3D> previousPoint;
    std::string error;
    layer.forEachShape(
        [&](const gis::GisShape& shape)
        {
            if (shape.parts.empty())
                return true;
            const auto& part = shape.parts.front();
            if (shape.type == gis::GisShapeType::Arc || shape.type == gis::GisShapeType::Polygon)
            {
                for (std::size_t j = 0; j + 1 < part.size(); ++j)
                {
                    const auto a = place(part[j]), b = place(part[j + 1]);
                    if (a && b)
                        plan.items.push_back({true, std::to_string(j + 1), *a, *b, kImportLineColour, 3});
                }
            }
            else if (shape.type == gis::GisShapeType::Point && !part.empty())
            {
                const auto p = place(part.front());
                if (!p)
                    return true;
                plan.items.push_back({false, {}, *p, *p, kImportPointColour, 0});
                if (previousPoint)
                    plan.items.push_back(
                        {true, std::to_string(shape.uid + 1), *previousPoint, *p, kImportPointColour, 1});
                previousPoint = p;
            }
            return true;
        },
        error);
    if (!error.empty())
        plan.notice = error;
    if (unconverted > 0)
        plan.notice += (plan.notice.empty() ? "" : "\n") +
                       platform::format("%d points of the file could not be converted into the model's "
                                        "coordinate system and were left out.",
                                        unconverted);
    return plan;
}

} // namespace mx::photos

void ReadShapeFileTatuk(const mx::gis::FeatureLayer& layer, const std::string& layerName)
{
    const std::string listing = KORVEL_T + layerName + ".txt";
    std::string text = mx::photos::shapeListing(layer, layerName, layer.path());
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text)
    {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::string error;
    if (!mx::platform::writeAtomically(listing, crlf, error))
    {
        ShowMessage(error);
        return;
    }
    ShowKorvelTextFile(listing);
}

void ReadShapeFileTatukAskForFile()
{
    std::string file;
    if (!KorvelOpenFile(file, "", "Vector file(*.SHP;*.DXF;*.KML)|*.SHP;*.dxf;*.kml",
                        "Open the vector file(input)", "") ||
        !mx::platform::isExistingFile(file))
        return;
    const std::string layerName = mx::platform::changeExtension(mx::platform::fileNameOf(file), " ");
    std::string error;
    const auto layer = mx::gis::FeatureLayer::open(file, error);
    if (!layer)
    {
        ShowMessage(error);
        return;
    }
    ReadShapeFileTatuk(*layer, layerName);
}
