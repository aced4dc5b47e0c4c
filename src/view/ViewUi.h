#pragma once
// What the 3D view needs from the windows and libraries above it: the "Measure/Billboard"
// dialog's width choice (the size of every billboard made from a label, and "Wide" chosen for a
// marked place), the sign chosen in the sign palette, whether the panel tools dialog or the sign
// palette is shown (they hold keys and drags off the camera), the main window's caption with the
// count of recorded markers, what a click shows of measuring (the tactical grid cell and the
// digitizing block depth), and the writer of vector files. The program joins one implementation
// in connectAllCommands and tests join their own; every call must be given, so a piece the
// program forgets to wire is a compile error instead of a silent no-op.

#include "gis/VectorLayer.h"

#include <optional>
#include <string>

class QImage;

namespace mx::view
{

// The sign chosen in the sign palette.
struct ChosenSign
{
    const QImage* picture = nullptr; // drawn below the sign's text; may be null
    std::string caption;             // the palette's name of the sign (ICONNAME)
    std::string text = {};           // the sign's text, drawn above its picture
    double height_m = 1.0;           // the billboard's height
    bool isStatic = false;           // keeps a fixed orientation
    unsigned sphereColour = 255;     // TColor of a sphere marker made from the sign
};

class ViewUi
{
public:
    virtual ~ViewUi() = default;
    // The width chosen for billboards: 0 narrow, 1 medium, 2 wide; -1 when none is chosen.
    virtual int billboardSize() const = 0;
    // Chooses the width of the next billboard (0 narrow, 1 medium, 2 wide), which is then not static.
    virtual void chooseBillboardSize(int sizeIndex) = 0;
    // The sign chosen in the palette; nullopt while none is.
    virtual std::optional<ChosenSign> chosenSign() const = 0;
    // The panel tools dialog is shown: Left and Right keys do nothing to the camera.
    virtual bool toolsDialogVisible() const = 0;
    // The sign palette is shown: a left drag does not turn the camera.
    virtual bool signPaletteVisible() const = 0;
    // A marker was recorded; count is the number of markers of the model's file.
    virtual void showMarkerCount(int count) = 0;
    // The name of the tactical grid cell that holds a project point; empty when none does.
    virtual std::string gridCellName(double x, double y) const = 0;
    // The block depth of the armed digitizing [m] (BlockDepth), shown with each click.
    virtual double digitizingBlockDepth() const = 0;
    // Writes a vector layer (the fly-through path) as the program writes every vector file
    // (SaveLayer): in the model's coordinate system, with its style file. False, with error set.
    virtual bool saveLayer(const mx::gis::VectorLayer& layer, const std::string& path,
                           std::string& error) = 0;
};

// Joins the implementation the view calls (nullptr: none); the caller keeps it alive while joined.
void joinViewUi(ViewUi* ui);
// The joined implementation, or nullptr: the view then acts as with no dialog shown, no width
// and no sign chosen.
ViewUi* viewUi();

} // namespace mx::view
