/*
 * Saves the panel layers alone to a file, detects panel changes since the last save, and deletes
 * all panels. Change detection compares a fingerprint of the store with the one in keptPanels,
 * which markPanelsKept refreshes after a successful save. Saving switches off the output flag of
 * every layer that belongs to no panel, calls the export handed in, then puts the flags back. Both
 * saving and deleting tell panel layers from others by GetPanelIndexFromLayer, so the store must
 * still hold its records when they run.
 */
#include "panels/PanelsOnly.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/AddModels.h"
#include "models/LayerTable.h"
#include "panels/PanelLabels.h"
#include "panels/PanelNames.h"
#include "panels/PanelsState.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

void refreshLayerTable()
{
    // The call needs somewhere to put the face count; only the vertex total is kept here.
    int faces = 0;
    NV = GetTotalVertices(NL, faces);
}

// FNV-1a over the bytes of each field in turn (never over the padding between fields).
class FieldHash
{
public:
    template <class T> void add(const T& value)
    {
        // Limits this overload to plain numbers, so a struct with padding fails to compile instead
        // of hashing undefined bytes. Numbers are hashed by representation: 0.0 and -0.0 give
        // different results.
        static_assert(std::is_arithmetic_v<T>);
        addBytes(&value, sizeof value);
    }
    template <class T, std::size_t N> void add(const T (&values)[N])
    {
        // Each element goes back through overload resolution, so an array of points reaches the
        // point overload below and nested arrays unfold level by level.
        for (const T& value : values)
            add(value);
    }
    void add(const TGIS_Point3D& p)
    {
        add(p.X);
        add(p.Y);
        add(p.Z);
        add(p.M);
    }
    // Preferred to the general array overload for char arrays. Hashing stops at the end of the
    // text, so leftovers of a longer earlier text in the same field do not alter the result.
    template <std::size_t N> void add(const char (&text)[N]) { addBytes(text, strnlen(text, N) + 1); }
    std::uint64_t value() const { return m_hash; }

private:
    void addBytes(const void* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            // Xor comes before the multiplication, and each byte acts on the result so far, so the
            // order of the add calls is part of the hash.
            m_hash ^= static_cast<const unsigned char*>(data)[i];
            m_hash *= 1099511628211ull;
        }
    }
    std::uint64_t m_hash = 1469598103934665603ull;
};

// A field added to PANEL must be added here too; otherwise a change to it goes unnoticed by
// panelsUnsaved.
std::uint64_t panelHash(const PANEL& p)
{
    FieldHash h;
    h.add(p.ModuleType);
    h.add(p.Name);
    h.add(p.Filename);
    h.add(p.TextureName);
    h.add(p.Row);
    h.add(p.GroupingName);
    h.add(p.PP);
    h.add(p.CenterPoint);
    h.add(p.CenterLat);
    h.add(p.CenterLon);
    h.add(p.EPSG);
    h.add(p.RawEnergy);
    h.add(p.AdjustedEnergy);
    h.add(p.MonthlyRadiation);
    h.add(p.Shaded_Hours);
    h.add(p.DirectSun_Hours);
    h.add(p.Shading_Percent);
    h.add(p.Length);
    h.add(p.Width);
    h.add(p.Thickness);
    h.add(p.DTilt);
    h.add(p.DAzimuth);
    h.add(p.Lift);
    h.add(p.Opacity);
    h.add(p.Gapmm);
    h.add(p.Repeat);
    h.add(p.Landscape);
    h.add(p.Active);
    h.add(p.Corners);
    h.add(p.Color1);
    h.add(p.Color2);
    h.add(p.Cleaningfactor);
    h.add(p.RoofType);
    h.add(p.Efficiency);
    h.add(p.PanelPowerratingKW);
    h.add(p.Weight_kg);
    h.add(p.MaxPowerNOCT_W);
    h.add(p.TempCoeff_Pmax_PercentPercent);
    h.add(p.NOCT_C);
    h.add(p.BifacialFactor_Percent);
    h.add(p.AnnualDegradation);
    h.add(p.Annual_kWh);
    h.add(p.Shadingloss_kWh);
    return h.value();
}

bool stemTaken(const std::string& folder, const std::string& stem)
{
    // The second pattern catches names with the writer's count: "X_(3).dae" makes the stem "X"
    // taken even when "X.dae" itself is gone.
    return !mx::platform::findFiles(folder, stem + ".dae", false).empty() ||
           !mx::platform::findFiles(folder, stem + "_(*).dae", false).empty();
}

} // namespace

namespace mx::panels
{

std::string panelsOnlyFileName(const std::string& modelPath, const std::tm& t)
{
    const std::string folder = platform::folderOf(modelPath);
    const std::string stem = platform::format("Panels_%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900,
                                              t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string unique = stem;
    // Each try appends to the original stem, so suffixes do not pile up: with the stem and its
    // "_2" taken, the result ends in "_3", not "_2_3".
    for (int n = 2; stemTaken(folder, unique); ++n)
        unique = stem + "_" + std::to_string(n);
    return folder + unique + ".dae";
}

std::uint64_t panelStoreFingerprint()
{
    std::uint64_t sum = 0; // a sum: the order of the records does not count
    // The clamp keeps the index inside the array whatever the count says. Adding lets two
    // identical records both count, where xor would cancel them; overflow simply wraps, as the sum
    // is unsigned.
    for (int i = 0; i < std::clamp(NumPanelsCreated, 0, MAX_PANELS); ++i)
        sum += panelHash(::panels[i]);
    return sum;
}

void markPanelsKept()
{
    keptPanels().fingerprint = panelStoreFingerprint();
}

bool panelsUnsaved()
{
    // The count is tested first, so an emptied store is not reported as unsaved, although
    // DeleteAllPanels leaves the kept fingerprint unchanged.
    return NumPanelsCreated > 0 && panelStoreFingerprint() != keptPanels().fingerprint;
}

std::string unsavedPanelsQuestion(int count)
{
    const std::string what = count == 1 ? "1 panel is" : std::to_string(count) + " panels are";
    return "The placed panels are not saved (" + what +
           " placed).\n\nSave the panels first?\n\n"
           "Yes: save them beside the model (as File > \"Save/Restore panels only\" > \"Save\"), "
           "so that \"Restore\" brings them back.\nNo: drop them.\nCancel: keep them and stop.";
}

std::string savePanelsOnly(const std::function<std::string(const std::string& file)>& exportScene,
                           const std::tm& localTime, std::string& error)
{
    if (NumPanelsCreated == 0)
    {
        error = "No panels to save";
        return {};
    }
    if (GlobalModelFileName.empty())
    {
        error = "No model is open";
        return {};
    }
    const std::string file = panelsOnlyFileName(GlobalModelFileName, localTime);
    refreshLayerTable();
    // The view keeps its picture of the whole scene while the model's layers are left out for the
    // file: the write's message must not stand over the panels alone.
    const int drawingHeld = Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW);
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 1);
    std::vector<std::pair<std::string, int>> hidden;
    // The engine's own names: a name cut to the layer table's width would find no layer, and the
    // layer would go into the file.
    for (const std::string& layer : models::sceneLayerNames())
    {
        if (GetPanelIndexFromLayer(layer) >= 0)
            continue;
        // The flag is read before it is cleared, so a layer that was already left out of the
        // output stays left out afterwards.
        hidden.emplace_back(layer, Ov3d_GetLayerOutputFlag(layer.c_str()));
        Ov3d_SetLayerOutputFlag(layer.c_str(), 0);
    }
    // A missing export function yields an empty name and so takes the same failure path as an
    // export that wrote nothing.
    const std::string written = exportScene ? exportScene(file) : std::string();
    for (const auto& [layer, flag] : hidden)
        Ov3d_SetLayerOutputFlag(layer.c_str(), flag);
    // Restores the value read earlier, not 0, so a drawing hold set by a caller survives. The
    // layer flags are already back at this point, so the render below sees the whole scene.
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, drawingHeld);
    Ov3d_RenderOpenGLScene();
    // On failure the kept fingerprint is left alone, so unsaved panels still count as unsaved.
    if (written.empty())
        error = "The panels were not saved to " + file;
    else
        markPanelsKept();
    return written;
}

} // namespace mx::panels

int DeleteAllPanels()
{
    int deleted = 0;
    // Every layer the engine holds now, by its whole name (the layer table cuts long ones).
    for (const std::string& layer : mx::models::sceneLayerNames())
        if (GetPanelIndexFromLayer(layer) >= 0 && Ov3d_DeleteLayer(layer.c_str()))
            ++deleted;
    AddNamesToPanels(0);
    refreshLayerTable();
    Ov3d_RenderOpenGLScene();
    // Zeroed only after the layer loop, whose lookups return indexes into the store. The records
    // stay in the array; the fingerprint ignores them because it goes by the count.
    NumPanelsCreated = 0;
    NumPanelsCreatedT = 0;
    TSImportedFiles.clear();
    return deleted;
}
