#pragma once
// Status texts: the engine's status strip along the top of the 3D view and the four panels of
// the main window's status bar; the click trace of the comprehensive log; and the window-free
// steps of the main window's one-second timer.

#include <cstdio>
#include <ctime>
#include <string>

// Shows the text unchanged on the engine's status strip.
void SSetTextOv3W(const std::string& text);
// Sets panel i (0..3) of the main window's status bar, tabs shown as blanks. Other indices and
// a missing main window are ignored.
void SSetTextOv3(int i, const std::string& text_in);

namespace mx::shell
{

// The text with every tab replaced by a blank.
std::string tabsToBlanks(std::string text);

// True when a hint goes to status panel 0: it is not empty and does not start with "-".
bool hintShowsOnStatusPanel(const std::string& hint);

// The main window's caption while no model is loaded: "Waiting for the model to be loaded: %5d
// seconds".
std::string waitingForModelCaption(int elapsedSeconds);

// The extent the sibling 2D program Planora last showed: [Korvel] "Last Extent" holds six numbers
// (x min, x max, y min, y max and two unused) and an integer flag.
struct PlanoraExtent
{
    int numbersRead = 0; // leading numbers that could be read (0..6)
    double minMax[6] = {};
    int flag = 0; // 0 when missing
};

// Reads "Last Extent" as whitespace-separated numbers, stopping at the first that is not one.
PlanoraExtent parseLastExtent(const std::string& text);

// True when Planora's extent (x min, x max, y min, y max) overlaps the model's project extent
// (x, y and z minimum and maximum; the model's offset is already part of it).
bool extentOverlapsModel(const double planoraMinMax[6], const double modelMinMax[6]);

// One timer tick after a model was loaded: parses lastExtent into projectMinMax (the numbers
// that could be read) and returns true when the help label should get back its standing text,
// that is when the flag is set and Planora's extent lies apart from the model's.
bool planoraExtentLeftModel(const std::string& lastExtent, double projectMinMax[6],
                            const double modelMinMax[6]);

// The click trace line of a tool button ("--------TToolButton CLICK: %s at %s\n") or, when the
// sender is no tool button, "-----------------TToolButton CLICK: Unknown sender at %s\n"; the
// time in local time as "yyyy-mm-dd hh:nn:ss".
std::string clickTraceLine(bool senderIsToolButton, const std::string& componentName, std::time_t now);

// Writes the click trace line to log and flushes it; nothing when log is null.
void writeClickTrace(std::FILE* log, bool senderIsToolButton, const std::string& componentName);

} // namespace mx::shell
