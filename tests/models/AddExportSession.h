#pragma once
// The main window with the model, view, add and export commands, opened on a model by the real
// open command, for the add and export tests. Also a site model at UTM-sized coordinates and
// helpers that read the engine's scene.

#include "engine/ov3dx.h"
#include "shell/ModelState.h"
#include "core/PanelStore.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"

#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace addexport
{

// Where the site model's file frame puts the test house's origin: UTM-sized numbers whose
// fractions no float holds, so any single-precision step shows as decimetres.
constexpr double kBase[3] = {500000.123, 6000000.456, 100.789};
// The site's offset file.
constexpr double kOffset[3] = {10.0, 20.0, 0.5};
// The house spans x 0..10, y 0..8, z 0..6: its centre lies at base + (5, 4, 3).
constexpr double kHouseCentre[3] = {5.0, 4.0, 3.0};

inline std::string number(double value)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Writes text to path (parents made); returns path.
inline std::string writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The test house moved by kBase, with its material file, the sample's ".prj" (UTM zone 36N) and
// an "offset.txt" of kOffset, in folder. Returns the OBJ path.
inline std::string writeSiteModel(const std::string& folder, const std::string& name = "site")
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    std::istringstream in(test::houseObjText(name + ".mtl"));
    std::string text, line;
    while (std::getline(in, line))
    {
        double v[3];
        if (line.rfind("v ", 0) == 0 && std::istringstream(line.substr(2)) >> v[0] >> v[1] >> v[2])
            line = "v " + number(v[0] + kBase[0]) + " " + number(v[1] + kBase[1]) + " " +
                   number(v[2] + kBase[2]);
        text += line + "\n";
    }
    writeText(folder + name + ".mtl", test::houseMtlText());
    fs::copy_file(test::sampleHouseFolder() + "house.prj", folder + name + ".prj",
                  fs::copy_options::overwrite_existing);
    writeText(folder + "offset.txt",
              number(kOffset[0]) + " " + number(kOffset[1]) + " " + number(kOffset[2]) + "\n");
    return writeText(folder + name + ".obj", text);
}

// A copy of the sample house (small file coordinates, offset to UTM) in folder.
using test::copySampleHouse;

// The window opened on model by the start-up open, as the program runs it.
struct Session
{
    explicit Session(const std::string& model) : session(options(model)) {}
    ~Session()
    {
        Ov3d_Clear();
        mx::shell::closeComprehensiveLog();
        mx::shell::resetModelState();
        GlobalARGVforDebug.clear();
        NumPanelsCreated = 0;
    }
    static test::MainFormOptions options(const std::string& model)
    {
        test::MainFormOptions o;
        o.beforeStart = [model](const std::string&) { GlobalARGVforDebug = model; };
        o.startupOpen = [](TFormOv3& f) { f.ReadModelBtnClick(nullptr); };
        return o;
    }
    TFormOv3& form() { return session.form(); }
    // Runs the add command as the open command does: the hand-over list, then no sender.
    void add(const std::vector<std::string>& files)
    {
        form().ReadModelDlg.Files = files;
        form().AddmodelsClick(nullptr);
    }

    test::DialogScriptGuard dialogs; // made first, so it outlives the window
    test::MainFormSession session;
};

using Point = std::array<double, 3>;

inline std::vector<std::string> layerNames()
{
    std::vector<std::string> names;
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
        names.emplace_back(name);
    return names;
}

inline std::vector<Point> vertices(const std::string& layer)
{
    std::vector<Point> points(static_cast<size_t>(std::max(0, Ov3d_VertexCount(layer.c_str()))));
    for (size_t i = 0; i < points.size(); ++i)
        Ov3d_GetVertex(static_cast<int>(i), layer.c_str(), points[i].data());
    return points;
}

inline std::vector<Point> lineVertices(const std::string& layer)
{
    std::vector<Point> points(static_cast<size_t>(std::max(0, Ov3d_2DVertexCount(layer.c_str()))));
    for (size_t i = 0; i < points.size(); ++i)
        Ov3d_2DGetVertex(static_cast<int>(i), layer.c_str(), points[i].data());
    return points;
}

// Every vertex of the scene, layer by layer.
inline std::vector<Point> sceneVertices()
{
    std::vector<Point> all;
    for (const std::string& layer : layerNames())
        for (const Point& p : vertices(layer))
            all.push_back(p);
    return all;
}

inline std::string statusText()
{
    char text[256] = "";
    Ov3d_StatusBar_Get_Text(text, sizeof text);
    return text;
}

} // namespace addexport
