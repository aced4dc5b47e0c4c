#pragma once
// What the models window needs beyond its controls: the model of a selected row (catalogue or
// unanalysed list), whether the row has coordinates, the picture beside a model, the web map's
// address, the picture's zoom by the mouse wheel, and the guard before a model's folder is
// deleted with everything in it.

#include <cstddef>
#include <string>
#include <vector>

namespace mx::models
{

// The catalogue has ten columns: the model in column 5, Lat, Lon, East, North in 6 to 9. A table
// of fewer than four columns is the unanalysed list: the model in column 0, no coordinates.
struct ModelRow
{
    std::string model;
    double lat = 0, lon = 0, east = 0, north = 0; // unreadable text gives 0
    bool catalogue = false;
};
ModelRow modelRowFrom(const std::vector<std::string>& cells, int columnCount);

// True when |lat| + |lon| > 1.0: the web map can be shown, otherwise a ".prj" is offered.
bool hasCoordinates(const ModelRow& row);

// The model's picture: its path with "_inf.jpg" in place of the extension, found without regard
// to case; empty when there is none.
std::string modelPicture(const std::string& modelPath);

// The web map's base address from the setting [Services] "WebMapHost" (the same as the photo
// windows' web map): a host gives "https://host", a value with "://" is taken as it is, without a
// final "/"; an empty setting gives the default host.
constexpr const char* kWebMapDefaultHost = "maps.google.com";
std::string webMapBase(const std::string& setting);

// base + "/?q=%lf,%lf&z=%d&t=k" with the zoom level 15.
std::string modelWebMapAddress(const std::string& base, double lat, double lon);

// The picture's zoom after a wheel turn: times 1.1 (in single precision) towards the user (a
// negative delta), divided by it otherwise, a delta of 0 included.
double zoomAfterWheel(double zoom, int wheelDelta);

// The folder the "Delete the model" button would delete: the model's own folder. False, with why
// set (text for the user), unless that folder holds this model alone: it must lie below the master
// folder (never be it, never lie outside it), must not be the root of a file system nor hold the
// home folder, must hold the model file with its information file, and must hold no other model
// (a file of any type isModelFileName knows) or model-information file anywhere below it, the
// program's work folders of the model apart (their panel and export files are its own).
bool modelFolderToDelete(const std::string& modelPath, const std::string& masterFolder,
                         const std::string& home, std::string& folder, std::string& why);

// The entries of the model's folder that are not the model's own, in name order (a folder's name
// ends in "/"). The model's own are the model file; the files named as the model with another
// ending ("house.mtl", "house.prj", "house_INF.CSV"); the textures its material files name (or the
// folder holding them); the files the program reads or writes beside a model ("offset.txt",
// "Customer.TXT", "OPK.TXT", ...); and its folders ("PANELS/", "Screenshots/", "Measurements/",
// "Reports/", "FACADES/").
std::vector<std::string> filesNotTheModelsOwn(const std::string& modelPath);

// The question before the folder is deleted: "Delete model?", the folder, and when it holds files
// that are not the model's own, those (the first kListedForeignFiles, then how many more).
constexpr std::size_t kListedForeignFiles = 10;
std::string deleteModelQuestion(const std::string& folder, const std::vector<std::string>& notOwn);

} // namespace mx::models
