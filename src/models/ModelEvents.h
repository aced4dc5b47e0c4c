#pragma once
// What the model files tell the libraries above them (panels, the yield analysis, measuring,
// the photo windows). They join from above; src/app joins them for the program and the test
// sessions. The model code never names their functions.

#include "core/ObserverList.h"

#include <string>

namespace mx::models
{

// The photos found with a model, as the photo library counts them.
struct ModelPhotos
{
    int oblique = 0;        // oblique photos of its footprint files
    int facades = 0;        // facade photo records
    int dronePositions = 0; // drone photo positions
};

struct ModelEvents
{
    // The scene was emptied for a new model, before the file choice.
    mx::core::ObserverList<> sceneCleared;
    // A Collada model was read into the scene, opened or added (its path): observers read what it
    // carries besides meshes, such as the placed panels.
    mx::core::ObserverList<const std::string&> colladaModelRead;
    // A model has been read and placed (its path), before its view is made: observers read the
    // photo sets that lie with it and count them in the photos.
    mx::core::ObserverList<const std::string&, ModelPhotos&> modelPlaced;
    // A model has been read, placed and shown (its path); not for a model that could not be read.
    mx::core::ObserverList<const std::string&> modelOpened;
    // The export has written a Collada model under this (temporary) name, before it takes its
    // final name: observers add their data to it (the panels' data on their nodes).
    mx::core::ObserverList<const std::string&> colladaWritten;
};

ModelEvents& modelEvents();

} // namespace mx::models
