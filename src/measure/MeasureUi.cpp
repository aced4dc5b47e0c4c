/*
 * Gives measuring code one place to reach the windows, whether or not any are joined.
 * joinMeasureUi stores a pointer, and measureUi hands out its target or, while it is null, a
 * built-in NoWindows object that logs the request and answers with a refusal. Callers of measureUi
 * can therefore make their calls without a null check.
 */
#include "measure/MeasureUi.h"

#include "shell/ShellState.h"

#include <cstdio>

namespace mx::measure
{

namespace
{

// Not owned and never deleted here; null until something is joined.
MeasureUi* g_joined = nullptr;

// Says what measuring asked while no windows were joined; the answer is the refusal.
void unanswered(const char* what)
{
    std::fprintf(stderr, "measuring asked the windows to %s, but none are joined\n", what);
    // The trace file is optional, so the message goes to standard error first and to the trace
    // when one is open.
    if (fp_prt)
        std::fprintf(fp_prt, "measuring asked the windows to %s, but none are joined\n", what);
}

class NoWindows final : public MeasureUi
{
public:
    MeasureDialogResult confirmMeasurement(const TGIS_Point3D&, const TGIS_Point3D&) override
    {
        unanswered("confirm a measurement");
        // A default result carries modalResult 2, which callers read as Cancel.
        return {};
    }
    void showMeasureDetails(const std::vector<std::string>&) override { unanswered("show the details"); }
    std::optional<TColor> chooseBlockColour(TColor) override
    {
        unanswered("choose the block colour");
        return std::nullopt;
    }
    bool showSolarPanelsDialog(const SolarPanelsProposal&) override
    {
        unanswered("show the solar panels dialog");
        return false;
    }
    void layOutPanels(const PanelRoofRequest&) override { unanswered("lay out panels"); }
    void showHelp(const std::string&) override { unanswered("show the help line"); }
    void setSelectMeasuringVisible(bool) override { unanswered("show the select button"); }
    void setLookAtVisible(bool) override { unanswered("show the look-at button"); }
    void lookAt() override { unanswered("start the look-at view"); }
    void releaseMeasuringButtons() override { unanswered("release the measuring buttons"); }
    void pressDepthFlagButton() override { unanswered("press the depth button"); }
    bool saveViewPicture(const std::string&) override
    {
        unanswered("save the view picture");
        return false;
    }
    void openModel(const std::string&) override { unanswered("open a model"); }
    std::string locationCountry(double, double) override
    {
        unanswered("look up the country");
        return {};
    }
    double terrainElevation(double, double) override
    {
        unanswered("look up the terrain height");
        // The same 0 that a failed look-up gives, so callers need no extra case.
        return 0.0;
    }
    void viewWebMap() override { unanswered("open the web map"); }
};

} // namespace

void joinMeasureUi(MeasureUi* ui)
{
    // Replaces whatever was joined before; nullptr brings the refusing object back.
    g_joined = ui;
}

MeasureUi* joinedMeasureUi()
{
    return g_joined;
}

MeasureUi& measureUi()
{
    // Built on the first call and kept until the program ends. The choice below is made anew at
    // each call, so a reference held across a join still points to the earlier object.
    static NoWindows none;
    return g_joined ? *g_joined : none;
}

} // namespace mx::measure
