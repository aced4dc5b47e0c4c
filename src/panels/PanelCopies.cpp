/*
 * Removes panels together with their scene layers, and creates moved copies under fresh names.
 * duplicatePanel works on a local copy and appends it to the store only after its file has been
 * created, so a failed attempt adds no record. duplicateAlongRow calls it once per centre, hands
 * each file to the scene and then finds the new panel again by name to use it as the next source.
 * DeletePanels works from layer names, looks up the matching records, and finishes by clearing
 * labels and redrawing.
 */
#include "panels/PanelCopies.h"

#include "collada/PanelColladaFile.h"
#include "collada/PanelFiles.h"
#include "core/FixedTable.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/LayerTable.h"
#include "panels/PanelLabels.h"
#include "panels/PanelMoves.h"
#include "panels/PanelNames.h"
#include "panels/PanelOverlays.h"
#include "panels/PanelRecords.h"
#include "panels/PanelsState.h"
#include "platform/FolderLock.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{

using mx::core::fieldText;

void trace(const std::string& line)
{
    if (!SunGlobalLogfile)
        return;
    std::fprintf(SunGlobalLogfile, "%s\n", line.c_str());
    std::fflush(SunGlobalLogfile);
}

// The leading whole number of text; 0 when it has none.
long leadingNumber(const std::string& text)
{
    // Reading stops once the value reaches 100000000, so at most 999999999 can result, which fits
    // even a 32-bit long.
    long value = 0;
    for (size_t i = 0;
         i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

bool sameLetter(char a, char b)
{
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the casts.
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

void refreshLayerTable()
{
    int faces = 0;
    NV = GetTotalVertices(NL, faces);
}

} // namespace

namespace mx::panels
{

std::string duplicateName(const PANEL& source)
{
    long highest = 0;
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        // The leading :: is needed, because inside this namespace the bare name panels means
        // mx::panels and not the global array.
        const std::string name = fieldText(::panels[i].Name);
        if (name.find('/') != std::string::npos)
            highest = std::max(highest, leadingNumber(name));
    }
    // Files in the folder count as well as stored panels, so a number whose file is still on disk
    // without a record is not given out again.
    highest = std::max(highest, collada::highestPanelFileNumber(PANELSFOLDER));
    // The result lies between 1 and 988: group 1 becomes 557, group 433 wraps round to 1, and a
    // panel without a group gets 556.
    const long group = (leadingNumber(GetGroup(source)) + 555) % 988 + 1;
    return std::to_string(highest + 1) + "/" + std::to_string(group);
}

DuplicateResult duplicatePanel(int source, const TGIS_Point3D& target)
{
    DuplicateResult result;
    // Checked before anything is written, as the append further down relies on there being room.
    if (NumPanelsCreated >= MAX_PANELS)
    {
        result.messages.push_back("Cannot duplicate panel - maximum limit (500) reached");
        return result;
    }
    if (source < 0 || source >= NumPanelsCreated)
    {
        result.messages.push_back("Invalid source panel index");
        return result;
    }
    PANEL copy = ::panels[source];
    // The copy's number is chosen and its file name taken while the folder is locked, so that two
    // running instances never take one number.
    const platform::FolderLock lock(PANELSFOLDER);
    trace("\n=== DUPLICATE PANEL: START ===");
    trace("Source idx=" + std::to_string(source) + "  Name='" + fieldText(copy.Name) + "'");
    trace(platform::format("Target XYZ=(%.6f, %.6f, %.6f)", target.X, target.Y, target.Z));
    const std::string name = duplicateName(copy);
    const std::string file = collada::panelFilePath(PANELSFOLDER, name);
    // The checks form one chain, so just the first obstacle is reported. Refuse turns an overlong
    // name or path into an error; a shortened one would no longer match the file.
    if (!core::copyToField(copy.Name, name, core::FieldFit::Refuse))
        result.messages.push_back("The copy's name " + name + " is longer than a panel name may be");
    else if (file.empty())
        result.messages.push_back("No model is open: the copy of " + fieldText(::panels[source].Name) +
                                  " has no panel folder");
    else if (!core::copyToField(copy.Filename, file, core::FieldFit::Refuse))
        result.messages.push_back("The copy's file path is longer than 255 bytes: " + file);
    if (!result.messages.empty())
        return result;
    // Hit tests skip inactive panels, so a copy of an inactive source could otherwise not be found
    // by its coordinates.
    copy.Active = true;
    std::string error;
    // Kept before the move replaces copy; the shift is target minus this point, and the trace
    // below reports it.
    const TGIS_Point3D from = copy.CenterPoint;
    AddNamesToPanels(0); // as a move does: the labels go
    copy = translatedPanel(copy, target.X - from.X, target.Y - from.Y, target.Z - from.Z);
    // The copy's file is new: its name is taken only together with the whole file (a kill never
    // leaves it empty), and no other file is ever replaced.
    if (!collada::createPanelFile(copy, PANELSFOLDER, EPSG, error))
    {
        result.messages.push_back(error);
        return result;
    }
    core::appendToTable(::panels, NumPanelsCreated, copy); // room was checked above
    result.index = NumPanelsCreated - 1;
    result.file = file;
    trace("New Name='" + name + "'  New Filename='" + file + "'");
    trace(platform::format("Center moved: (%.2f,%.2f,%.2f) -> (%.2f,%.2f,%.2f)", from.X, from.Y, from.Z,
                           copy.CenterPoint.X, copy.CenterPoint.Y, copy.CenterPoint.Z));
    trace("=== DUPLICATE PANEL: END ===\n");
    return result;
}

DuplicateChain duplicateAlongRow(int source, const std::vector<TGIS_Point3D>& centres, const SceneAdder& add)
{
    DuplicateChain chain;
    for (const TGIS_Point3D& centre : centres)
    {
        const DuplicateResult copy = duplicatePanel(source, centre);
        // An empty file is the sign of failure. Copies made earlier in the chain stay, and their
        // files are still returned.
        if (copy.file.empty())
        {
            chain.messages.insert(chain.messages.end(), copy.messages.begin(), copy.messages.end());
            chain.messages.push_back("Could not create duplicate panel");
            break;
        }
        chain.files.push_back(copy.file);
        if (add)
            add({copy.file});
        // The next copy continues from this one, wherever the scene put it in the store.
        source = GetPanelIndexFromName(fieldText(::panels[copy.index].Name));
        if (source < 0)
            break;
    }
    return chain;
}

} // namespace mx::panels

bool DeletePanels(int panelOrGroup, const std::string& layer)
{
    bool acted = false;
    if (panelOrGroup != 0)
    {
        refreshLayerTable();
        // Index, name and letter are read before anything is deleted, because afterwards the index
        // may no longer mean this panel.
        const int IDX = GetPanelIndexFromLayer(layer);
        std::string name;
        char letter = 0;
        if (IDX >= 0)
        {
            name = fieldText(panels[IDX].Name);
            letter = panels[IDX].GroupingName;
        }
        Ov3d_DeleteLayer(layer.c_str());
        if (IDX >= 0)
            DeletePanelByName(name);
        // Letter 0 means the panel is in no group; without this test a group delete would take all
        // ungrouped panels with it.
        if (panelOrGroup == 2 && IDX >= 0 && letter != 0)
            for (int i = 0; i < NL && i < kMaxLayers; ++i)
            {
                const std::string other = fieldText(layerName[i], kLayerNameSize);
                // Panels are looked up only for layers with this text in their name; the rest of
                // the scene is passed over.
                if (other.find("_geometry") == std::string::npos)
                    continue;
                // Looked up anew for each layer, since the deletes in this loop change the store.
                const int index = GetPanelIndexFromLayer(other);
                if (index < 0 || !sameLetter(panels[index].GroupingName, letter))
                    continue;
                const std::string otherName = fieldText(panels[index].Name);
                Ov3d_DeleteLayer(other.c_str());
                DeletePanelByName(otherName);
            }
        acted = true;
    }
    // Runs for panelOrGroup 0 too, in which case the call is just this cleanup and a redraw.
    NumPanelsCreatedT = 0;
    AddNamesToPanels(0);
    refreshLayerTable();
    Ov3d_RenderOpenGLScene();
    return acted;
}

std::string DuplicatePanel(int sourcePanelIndex, double targetX, double targetY, double targetZ)
{
    return mx::panels::duplicatePanel(sourcePanelIndex, {targetX, targetY, targetZ, 0}).file;
}
