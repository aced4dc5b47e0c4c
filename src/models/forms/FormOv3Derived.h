#pragma once
// The commands that derive files from the open model: the models catalogue and the unanalysed
// models, packing, the shifted and turned copies, geocoding, rectification, cropping and
// cleaning. Long work runs off the window's thread with its progress and a Cancel.

#include <string>

class TFormOv3;

// Binds the commands to their File menu items; connectModelsCommands calls it.
void connectDerivedModelsCommands(TFormOv3& form);

// Builds the catalogue under the master folder (asked for once per run) and shows it in the
// models window, the most recently accessed model first.
void DoExploreModels();

// Packs the open model (or a chosen OBJ) in mode ma (0 small JPG, 1 normal, 2 with obliques, 3
// with every second photo) into a ZIP archive beside it.
void CompressOBJ(int ma);

// Writes the copy of the open model shifted by ShiftXYZ and says so.
void ExportTheShiftedModel(const std::string& OutOBJ_FILE);

// "Rectify": the dialogue and the conversion; the converted copy's path after a successful
// conversion, otherwise empty.
std::string RectifyModel();

// "Crop the model" and "Clean the model".
void CropTheModelFromFile();
void CleanTheModelFromFile();
