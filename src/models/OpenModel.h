#pragma once
// The model-open command without its window: forgetting the previous model, reading the chosen
// model with its companion files into the engine, placing it (Z-up, centred, with its coordinate
// system, shift and site), the view of the whole model, the comprehensive log, the photo counts,
// the further chosen files and the home view. The window chooses the files, shows the result and
// answers the few questions the open asks of it through OpenUi.

#include "models/ModelEvents.h"

#include <string>
#include <vector>

namespace mx::models
{

// What the open asks of the main window and the view while it runs; the window implements every
// call, so none can be forgotten.
class OpenUi
{
public:
    virtual ~OpenUi() = default;
    // The model has no ".prj" and none lies in its folder: the user may give one (File > "Add PRJ").
    virtual void askForPrj() = 0;
    // The model has been read; its caption (and the help line) may be shown and drawn now.
    virtual void showProgress(const std::string& caption) = 0;
    // After a successful read: the mesh-location display off (no click tool active).
    virtual void locationsOff() = 0;
    // The whole model in view (the home view or the view from above); closes the no-draw bracket.
    virtual void fullView() = 0;
    // Adds the further chosen files to the scene, as File > "Add model(s)" does.
    virtual void addModels(const std::vector<std::string>& files) = 0;
    // The model is missing or could not be read (result.error), told when it is found; the open
    // still ends as for an empty scene.
    virtual void showError(const std::string& text) = 0;
};

struct OpenResult
{
    std::string model;          // the opened model: the first chosen file
    bool missing = false;       // the model file does not exist (nothing was read)
    bool read = false;          // the engine read it
    std::string error;          // text for the user when it is missing or could not be read; else empty
    std::string offsetProblem;  // why the model's offset file was not used; else empty
    std::string csProblem;      // why the model's coordinate system was refused; else empty
    std::string caption;        // the main window's caption after the open
    bool objModel = false;      // an OBJ model: the OBJ-only commands apply
    ModelPhotos photos;         // the photos found with the model
    bool indoorPhotos = false;  // the model has drone (indoor) photos: back faces are hidden
    bool oneCameraHull = false; // its folder holds one "*convexhull.shp": the camera centres can be shown
};

// Before the file choice: forgets the previous model's panels, imported files, scene and scale
// (the sceneCleared observers forget the rest, such as the photo lists), prepares the roaming camera "R1" and
// sets the texture size limit of this open.
void prepareOpen();

// Opens the chosen files (files[0] is the model, the others are added after it) while the engine
// runs. A model that is missing or cannot be read leaves an empty scene, result.error set and
// the model file unchanged; the rest of the open (folders, view, home view) still takes place,
// so the program stays usable. The modelOpened observers are told of a model that was read.
OpenResult openModel(const std::vector<std::string>& files, OpenUi& ui);

} // namespace mx::models
