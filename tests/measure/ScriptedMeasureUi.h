/*
 * Puts a test in the place of the joined MeasureUi and routes each call in one of three ways. A
 * call goes to the test's function if one is set, otherwise to the object that was joined before,
 * otherwise it does nothing or returns a neutral value. The choice is made anew at each call, so a
 * test may set or clear a function while the object is joined.
 */
#pragma once
// What the windows answer measuring, set call by call by a test: each answer given here replaces
// the main window's, the others stay the main window's (or do nothing without one). Joined for
// the life of the object, the previous answers joined again afterwards.

#include "measure/MeasureUi.h"

#include <functional>

namespace measuretest
{

struct ScriptedMeasureUi final : mx::measure::MeasureUi
{
    using Result = mx::measure::MeasureDialogResult;
    // The initializer reads the joined object before the body joins this one; the other way round,
    // previous would point to this object and every unanswered call would recurse without end.
    ScriptedMeasureUi() : previous(mx::measure::joinedMeasureUi()) { mx::measure::joinMeasureUi(this); }
    // Joins previous whatever is joined by now, so nested objects must be destroyed in reverse
    // order of creation, and previous must outlive this one.
    ~ScriptedMeasureUi() override { mx::measure::joinMeasureUi(previous); }
    // A copy's destructor would join previous again while the original is still in use.
    ScriptedMeasureUi(const ScriptedMeasureUi&) = delete;
    ScriptedMeasureUi& operator=(const ScriptedMeasureUi&) = delete;

    // An empty function means "not scripted". Whatever a lambda captures by reference must live as
    // long as calls can arrive.
    std::function<Result(const TGIS_Point3D&, const TGIS_Point3D&)> confirm;
    std::function<void(const std::vector<std::string>&)> details;
    std::function<std::optional<TColor>(TColor)> blockColour;
    std::function<bool(const mx::measure::SolarPanelsProposal&)> solarPanels;
    std::function<void(const mx::measure::PanelRoofRequest&)> layout;
    std::function<void(const std::string&)> help;
    std::function<void()> look;
    std::function<bool(const std::string&)> picture;
    std::function<void(const std::string&)> open;
    std::function<std::string(double, double)> country;
    std::function<double(double, double)> elevation;
    std::function<void()> webMap;

    Result confirmMeasurement(const TGIS_Point3D& p1, const TGIS_Point3D& p2) override
    {
        return confirm ? confirm(p1, p2) : previous ? previous->confirmMeasurement(p1, p2) : Result{};
    }
    void showMeasureDetails(const std::vector<std::string>& lines) override
    {
        if (details)
            details(lines);
        else if (previous)
            previous->showMeasureDetails(lines);
    }
    std::optional<TColor> chooseBlockColour(TColor current) override
    {
        // A nullopt returned by the scripted function is the final answer; it does not fall
        // through to previous.
        return blockColour ? blockColour(current)
               : previous  ? previous->chooseBlockColour(current)
                           : std::nullopt;
    }
    bool showSolarPanelsDialog(const mx::measure::SolarPanelsProposal& proposal) override
    {
        // && binds tighter than ?:, so without a scripted function and without previous the result
        // is false.
        return solarPanels ? solarPanels(proposal) : previous && previous->showSolarPanelsDialog(proposal);
    }
    void layOutPanels(const mx::measure::PanelRoofRequest& request) override
    {
        if (layout)
            layout(request);
        else if (previous)
            previous->layOutPanels(request);
    }
    void showHelp(const std::string& text) override
    {
        if (help)
            help(text);
        else if (previous)
            previous->showHelp(text);
    }
    // Has no function to script: a test can't intercept this call, only previous sees it.
    void setSelectMeasuringVisible(bool visible) override
    {
        if (previous)
            previous->setSelectMeasuringVisible(visible);
    }
    void setLookAtVisible(bool visible) override
    {
        if (previous)
            previous->setLookAtVisible(visible);
    }
    void lookAt() override
    {
        if (look)
            look();
        else if (previous)
            previous->lookAt();
    }
    void releaseMeasuringButtons() override
    {
        if (previous)
            previous->releaseMeasuringButtons();
    }
    void pressDepthFlagButton() override
    {
        if (previous)
            previous->pressDepthFlagButton();
    }
    bool saveViewPicture(const std::string& jpgPath) override
    {
        return picture ? picture(jpgPath) : previous && previous->saveViewPicture(jpgPath);
    }
    void openModel(const std::string& path) override
    {
        if (open)
            open(path);
        else if (previous)
            previous->openModel(path);
    }
    std::string locationCountry(double lat, double lon) override
    {
        return country ? country(lat, lon) : previous ? previous->locationCountry(lat, lon) : std::string();
    }
    double terrainElevation(double lat, double lon) override
    {
        // The fallback 0.0 can't be told apart from a real elevation of zero.
        return elevation ? elevation(lat, lon) : previous ? previous->terrainElevation(lat, lon) : 0.0;
    }
    void viewWebMap() override
    {
        if (webMap)
            webMap();
        else if (previous)
            previous->viewWebMap();
    }

    // Not owned; null if nothing was joined before, hence the check ahead of each forwarded call.
    mx::measure::MeasureUi* previous;
};

} // namespace measuretest
