/*
 * Turns a name, a point and a colour into a billboard or a sphere marker in the 3D scene.
 * MakeBillboard settles the name, height and static flag, then picks the path by the name: markers
 * are also written to a CSV file, other names are drawn into an image by rasteriseBillboard. The
 * last name, the static flag and the label counter live in globals that carry over from call to
 * call until resetBillboardState clears them. Get_Billboard_Data and Replace_Billboard_Data move
 * an existing engine item out to a record and back.
 */
#include "view/Billboards.h"

#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "view/ViewUi.h"
#include "shell/StatusTexts.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <charconv>
#include <chrono>
#include <cstring>
#include <sstream>

std::string LastIconName;
std::string ICONNAME;
bool IsBillboardStatic = false;
int DezeSpheresandCranes = 0;

namespace mx::view
{

namespace
{

int unnamedLabels = 0; // numbers the unnamed text labels of the run

QFont billboardFont(int pixelSize)
{
    QFont font("DejaVu Sans");
    font.setBold(true);
    // Qt refuses pixel sizes of 0 or less. A sign one pixel high would ask for 0.8, cut to 0, and
    // gets 1 instead.
    font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
    return font;
}

// Milliseconds since the process started, for unique billboard ids.
long long processMilliseconds()
{
    // The zero point is set on the first call, so the first id carries about 0 and later ones the
    // time since then.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// The name becomes the first field of a comma-separated line, where a comma would shift the later
// fields and a line break would split the line. "CRANE 1,A" becomes "CRANE_1_A".
std::string safeMarkerName(std::string name)
{
    for (char& c : name)
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            c = '_';
    return name;
}

} // namespace

// Draws the text at the top and the sign below it on white, then copies the pixels from the top
// row down as blue, green, red, alpha. The width is that of the wider part and at least 1, so an
// empty text without a sign still gives a valid image.
BillboardImage rasteriseBillboard(const std::string& text, const float rgb[3], const QImage* sign)
{
    const int signWidth = sign ? sign->width() : 0, signHeight = sign ? sign->height() : 0;
    // A label's text is 64 pixels high; a sign's caption 0.8 of the picture's height.
    const QFont font = billboardFont(sign ? static_cast<int>(0.8 * signHeight) : 64);
    const QFontMetrics metrics(font);
    const QString label = QString::fromStdString(text);
    const int textWidth = label.isEmpty() ? 0 : metrics.horizontalAdvance(label);
    const int textHeight = metrics.height();
    const int width = std::max({textWidth, signWidth, 1});
    const int height = textHeight + signHeight;
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read below.
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(rgb[0], rgb[1], rgb[2]));
        if (!label.isEmpty())
            painter.drawText(QRect(0, 0, width, textHeight), Qt::AlignLeft | Qt::AlignTop, label);
        if (sign)
            painter.drawImage(QPoint(0, textHeight), *sign);
    }
    BillboardImage image;
    image.width = width;
    image.height = height;
    image.bgra.resize(static_cast<size_t>(4 * width * height));
    unsigned char* out = image.bgra.data();
    for (int y = 0; y < height; ++y)
    {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < width; ++x)
        {
            // White becomes transparent: alpha is 0 when all three channels are above 240,
            // otherwise 255. So 241, 241, 241 disappears while 240, 255, 255 stays. The rule
            // covers the text and the sign's picture as well as the background.
            const QRgb p = row[x];
            *out++ = static_cast<unsigned char>(qBlue(p));
            *out++ = static_cast<unsigned char>(qGreen(p));
            *out++ = static_cast<unsigned char>(qRed(p));
            *out++ = qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240 ? 0 : 255;
        }
    }
    return image;
}

// The order of the twelve fields is the contract with parseSphereMarkerLine: name, diameter, three
// centre coordinates, three colour parts, four whole numbers. Change both together. Reals get six
// decimals, so a diameter of 2 is written as 2.000000.
std::string formatSphereMarkerLine(const SphereMarkerLine& m)
{
    return mx::platform::format(
        "%s,%lf,%lf,%lf,%lf,%f,%f,%f,%d,%d,%d,%d", safeMarkerName(m.name).c_str(), m.diameter_m, m.centre[0],
        m.centre[1], m.centre[2], static_cast<double>(m.rgb[0]), static_cast<double>(m.rgb[1]),
        static_cast<double>(m.rgb[2]), m.color2Flag, m.interval, m.strobeFlag, m.visibleFlag);
}

// Gives nothing when fewer than twelve fields are there, the name is empty or a number cannot be
// read; fields after the twelfth are ignored. Only the start of a field has to be a number, so
// "2.0m" reads as 2, but a leading "+" is refused.
std::optional<SphereMarkerLine> parseSphereMarkerLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(mx::platform::trim(field));
    if (fields.size() < 12 || fields[0].empty())
        return std::nullopt;
    SphereMarkerLine m;
    m.name = fields[0];
    double numbers[7];
    int flags[4];
    for (int i = 0; i < 7; ++i)
    {
        // Field 0 is the name, so the seven reals come from fields 1 to 7 and the four whole
        // numbers below from fields 8 to 11.
        const std::string& f = fields[static_cast<size_t>(i + 1)];
        if (std::from_chars(f.data(), f.data() + f.size(), numbers[i]).ec != std::errc())
            return std::nullopt;
    }
    for (int i = 0; i < 4; ++i)
    {
        const std::string& f = fields[static_cast<size_t>(i + 8)];
        if (std::from_chars(f.data(), f.data() + f.size(), flags[i]).ec != std::errc())
            return std::nullopt;
    }
    m.diameter_m = numbers[0];
    for (int i = 0; i < 3; ++i)
    {
        m.centre[i] = numbers[i + 1];
        m.rgb[i] = static_cast<float>(numbers[i + 4]);
    }
    m.color2Flag = flags[0];
    m.interval = flags[1];
    m.strobeFlag = flags[2];
    m.visibleFlag = flags[3];
    return m;
}

// Rebuilds the whole file instead of adding to its end, dropping empty lines and ending each line
// with CRLF. Returns the number of lines now in the file, the new one included, or -1 with error
// filled by the failed write. Lines are counted without being parsed.
int appendSphereMarker(const std::string& file, const SphereMarkerLine& marker, std::string& error)
{
    std::string text = StringFromFile(file);
    std::string content;
    int lines = 0;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        // getline leaves the carriage return of a CRLF line in place. Kept, it would be doubled on
        // writing, and a blank line would count as a marker.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        content += line + "\r\n";
        ++lines;
    }
    content += formatSphereMarkerLine(marker) + "\r\n";
    if (!mx::platform::writeAtomically(file, content, error))
        return -1;
    return lines + 1;
}

void resetBillboardState()
{
    // With no last name, the next billboard's name is accepted without a question.
    LastIconName.clear();
    ICONNAME.clear();
    IsBillboardStatic = false;
    DezeSpheresandCranes = 0;
    unnamedLabels = 0;
}

} // namespace mx::view

namespace
{

// The name the billboard gets: asked anew when it repeats the previous one.
std::string settleName(std::string name)
{
    if (!LastIconName.empty() && mx::platform::equalsNoCase(name, LastIconName))
    {
        // The dialog gets the previous name as its starting text, and its answer is not compared
        // again, so the user may keep the repeated name. Cancelling gives an empty name, which
        // also clears LastIconName.
        std::string answer = LastIconName;
        name = MyInputQuery("Set icon name", "Name", answer) ? answer : std::string();
    }
    LastIconName = name;
    return name;
}

double billboardHeight(bool ismeasuring, const std::optional<mx::view::ChosenSign>& sign)
{
    const mx::view::ViewUi* ui = mx::view::viewUi();
    double height = INDOOR ? 0.2 : 1.0;
    switch (ui ? ui->billboardSize() : -1)
    {
    case 0:
        height = 0.9;
        break;
    case 1:
        height = 2.0;
        break;
    case 2:
        height = 4.0;
        break;
    default:
        break;
    }
    if (sign && !ismeasuring)
    {
        height = sign->height_m;
        IsBillboardStatic = sign->isStatic;
    }
    return height;
}

int makeSphereMarker(const std::string& id, const double* position, double diameter,
                     const std::optional<mx::view::ChosenSign>& sign)
{
    // Red sits in the lowest byte, so 255 is pure red, split below into 1, 0, 0. A crane is red
    // whatever sign is chosen; a sphere takes the sign's colour, or red without one.
    const unsigned colour = ICONNAME.find("CRANE") != std::string::npos ? 255u
                            : sign                                      ? sign->sphereColour
                                                                        : 255u;
    float rgb[3] = {static_cast<float>(colour & 0xFF) / 255.0f,
                    static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((colour >> 16) & 0xFF) / 255.0f};
    double centre[3] = {position[0], position[1], position[2]};
    const int before = Ov3d_Sphere_Marker_Get_Count();
    const int result = Ov3d_Sphere_Marker_Add(id.c_str(), diameter, centre, rgb, rgb, 0, 0, 0, 1);
    SSetTextOv3(3, mx::platform::format("Bef %d Aft %d", before, Ov3d_Sphere_Marker_Get_Count()));
    Ov3d_RenderOpenGLScene();

    // The file keeps project coordinates, so it places its markers whatever shift a later open takes.
    mx::view::SphereMarkerLine line;
    line.name = id;
    line.diameter_m = diameter;
    for (int i = 0; i < 3; ++i)
    {
        // The scene got the bare position above; the file gets the shift added. A position of 10
        // with a shift of 5000 is stored as 5010.
        line.centre[i] = position[i] + OC(i);
        line.rgb[i] = rgb[i];
    }
    std::string error;
    // The marker is already in the scene at this point. A failed write shows its error and leaves
    // the count unchanged, but the marker stays and the engine's result is still returned.
    const int lines = appendSphereMarker(MEASUREMENTSFOLDER + "SpheresAndCranes.csv", line, error);
    if (lines < 0)
        ShowMessage(error);
    else
    {
        DezeSpheresandCranes = lines;
        if (mx::view::ViewUi* ui = mx::view::viewUi())
            ui->showMarkerCount(lines);
    }
    return result;
}

} // namespace

// Returns 0 when a pointer is missing, otherwise the result of the engine's add call.
int MakeBillboard(const double* position, const double* pivot, std::string Name, const float rgbcolor[3],
                  bool ismeasuring, bool IsIcon)
{
    // Only a missing point is refused: a point whose coordinates sum to 0 is a real place.
    if (!position || !pivot || !rgbcolor)
        return 0;
    const mx::view::ViewUi* ui = mx::view::viewUi();
    // The palette's choice gives a sign its picture and a sphere marker its colour.
    const std::optional<mx::view::ChosenSign> chosen = ui ? ui->chosenSign() : std::nullopt;
    // sign is set only for icons and decides caption, picture and height. chosen is kept apart
    // because a sphere marker takes its colour from it even when IsIcon is false.
    const std::optional<mx::view::ChosenSign> sign = IsIcon ? chosen : std::nullopt;
    Name = settleName(Name);
    // An unnamed label shows a running number in its picture only; ICONNAME stays empty, so its id
    // starts with the bar.
    std::string text = Name;
    if (!IsIcon && Name.empty())
        text = std::to_string(++mx::view::unnamedLabels);
    ICONNAME = Name;
    // The caption now decides between marker and billboard and goes into the id, while the drawn
    // text remains the settled name.
    if (sign)
        ICONNAME = sign->caption;
    const double height = billboardHeight(ismeasuring, sign);
    // This must follow billboardHeight, which could otherwise overwrite the flag with the sign's
    // own value.
    if (mx::platform::equalsNoCase(Name, ">>>") || ismeasuring)
        IsBillboardStatic = true;
    const std::string id = ICONNAME + "|" + std::to_string(mx::view::processMilliseconds());

    int result = 0;
    // The match is case-sensitive and finds the word anywhere in the name.
    if (ICONNAME.find("SPHERE") != std::string::npos || ICONNAME.find("CRANE") != std::string::npos)
        result = makeSphereMarker(id, position, height, chosen);
    else
    {
        const auto image = mx::view::rasteriseBillboard(text, rgbcolor, sign ? sign->picture : nullptr);
        float rgb[3] = {rgbcolor[0], rgbcolor[1], rgbcolor[2]};
        double at[3] = {position[0], position[1], position[2]};
        double anchor[3] = {pivot[0], pivot[1], pivot[2]};
        double rotation[3] = {0, 0, -cameraZAngle};
        // The two flags combine as bits: 1 for measuring, 2 for an icon, 3 for both.
        const int typeFlag = (ismeasuring ? 1 : 0) + (IsIcon ? 2 : 0);
        result = Ov3d_Measure_Billboard_Add_Item(id.c_str(), image.bgra.data(), image.width, image.height,
                                                 ismeasuring ? 2 : 1, 2, IsBillboardStatic ? 1 : 0, 1, 1,
                                                 typeFlag, rgb, 4.0f, height, at, anchor, rotation);
    }
    Ov3d_RenderOpenGLScene();
    return result;
}

// Clears the record first, so it must not still hold a buffer the caller needs to free. The new
// pixel buffer comes from new[] and belongs to the caller, who releases it with delete[]. Without
// a usable image size the pointer stays null and the size 0.
int Get_Billboard_Data(int index, BILLBOARD_DATA& record)
{
    std::memset(&record, 0, sizeof record);
    int w = 0, h = 0, alpha = 0;
    if (Ov3d_Measure_Billboard_Get_Image_Size(index, record.id, &w, &h, &alpha) > 0 && w > 0 && h > 0)
    {
        // Without alpha a row has three bytes per pixel, rounded up to a multiple of 4: a width of
        // 5 gives 15, padded to 16. With alpha it is 20 and needs no padding.
        const int rowBytes = alpha ? 4 * w : ((3 * w + 3) / 4) * 4;
        record.imageSize = rowBytes * h;
        record.imagePtr = new unsigned char[static_cast<size_t>(record.imageSize)];
    }
    return Ov3d_Measure_Billboard_Get_Item(
        index, record.id, record.imagePtr, record.imageSize, &record.imageWidth, &record.imageHeight,
        &record.alphaFlag, &record.pivotTypeFlag, &record.staticFlag, &record.visibleFlag,
        &record.oglReplaceFlag, &record.typeFlag, record.rgb_Line_Array, &record.lineWidth, &record.height,
        record.position, record.pivot, record.rotationStatic);
}

// Writes the record's fields back to the item at index. The pixel buffer is not freed here, so it
// remains the caller's.
int Replace_Billboard_Data(int index, BILLBOARD_DATA& record)
{
    char scratch[80] = "";
    return Ov3d_Measure_Billboard_Replace_Item(
        index, scratch, record.id, record.imagePtr, record.imageWidth, record.imageHeight, record.alphaFlag,
        record.pivotTypeFlag, record.staticFlag, record.visibleFlag, record.oglReplaceFlag, record.typeFlag,
        record.rgb_Line_Array, record.lineWidth, record.height, record.position, record.pivot,
        record.rotationStatic);
}
