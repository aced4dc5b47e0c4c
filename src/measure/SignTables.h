#pragma once
// The tables of the Objects dialog's "Active signs" page: the sign groups placed in the scene
// ("Dozizade.csv": count, height, visibility and picture of each group) and the engine's layers
// ("Layers.csv": vertex and face counts and whether each is shown), and the scene passes that
// apply the table's visibility choices. Sign billboards are those with a type flag above 1 that
// are no measurement labels (alpha 2); their group is the id up to the first "|", compared
// without regard to case.

#include <QImage>

#include <string>
#include <vector>

struct BILLBOARD_DATA;

namespace mx::measure
{

// Whether a billboard is a sign: type flag above 1 and no measurement label.
bool isSignBillboard(const BILLBOARD_DATA& record);

// One row of the signs table.
struct SignGroupRow
{
    std::string name;
    int quantity = 0;   // sign billboards of the group
    float height_m = 0; // the height of the group's last sign billboard
    int visible = 0;    // its visible flag, 0 or 1
};
// The sign groups of the scene in ascending order of name (without regard to case), each once.
std::vector<SignGroupRow> signGroups();
// "Name,Quantity,Height(m),Visible,Image" and one line per group; names are quoted as CSV fields
// where they hold commas or quotes.
std::string signsTableCsv(const std::vector<SignGroupRow>& rows);

// The picture of the sign billboard whose id equals id (without regard to case; the last one when
// several do) as a 24-bit picture; a null picture when there is none.
QImage GetImageFromBillboard(const std::string& ID);
// The picture of a group's row: the first billboard (of any kind) of the group names the id whose
// sign picture is taken.
QImage groupPicture(const std::string& group);

// One row of the layers table.
struct LayerRow
{
    std::string name;
    int vertices3D = 0;
    int vertices2D = 0; // texture coordinates
    int active = 0;     // output flag: 1 shown, 0 hidden
    int faces = 0;
};
// Every engine layer in engine order. Reading them changes nothing in the scene.
std::vector<LayerRow> layerRows();
// "Layer,Vertices3D,Vertices2D,Active,Faces" and one line per layer (with two trailing blanks, as
// the table always had); names are quoted as CSV fields where needed.
std::string layersTableCsv(const std::vector<LayerRow>& rows);
// The dialog caption for the layers table: count, " Layers" and the totals.
std::string layersCaption(const std::vector<LayerRow>& rows);

// One choice of a table's check-box column: the row's name and whether it is ticked.
struct VisibilityChoice
{
    std::string name;
    bool visible = false;
};
// Shows or hides every billboard of each group as chosen, leaving those already as chosen
// untouched; returns how many changed.
int applySignVisibility(const std::vector<VisibilityChoice>& choices);
// Shows or hides each layer as chosen; returns how many layers were found.
int applyLayerVisibility(const std::vector<VisibilityChoice>& choices);

// Layers > "List layers": one line per engine layer with its first and last vertex in one
// running count and its vertex count.
std::string layerListText();

} // namespace mx::measure
