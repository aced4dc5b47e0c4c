#pragma once
// A model's coordinate system comes from its ".prj" file (one line of WKT, named like the model)
// or, for a Collada model, from the EPSG tag inside the file. The model-open reading asks in two
// stages: before the engine read for the EPSG code, after the Z-up turn for the system itself.
// The "Add PRJ" and "Show PRJ" commands copy ".prj" files; their file work is here.

#include "gis/CoordinateSystem.h"

#include <functional>
#include <string>

namespace mx::models
{

// Where the model's coordinate system came from in the first stage.
enum class CsSource
{
    None,      // nothing found: EPSG and the system stay as they were
    PrjFile,   // the model's ".prj"
    ColladaTag // the EPSG tag of a Collada model without a ".prj"
};

// The model's own ".prj" (the model path with ".prj", found without regard to case); empty when
// there is none.
std::string modelPrjFile(const std::string& modelPath);
// The name "Add PRJ" writes: the model's existing ".prj" of any spelling, else the model path
// with ".PRJ".
std::string modelPrjTarget(const std::string& modelPath);
// The ".prj" of the model's folder (sub-folders not searched) that serves a model without one:
// the first "*.prj" (any case, sorted by name) that is the model's own or belongs to no other
// model of the folder (an OBJ, DAE, 3DS, QMF, STL or COB file of the same name); empty when none.
std::string folderPrjFor(const std::string& modelPath);

// First stage, before the engine read. For a Collada model without a ".prj": epsg = its tag's
// code (-1 without one), and for a code of 0 or more cs = the system of that code and nothing
// is asked (ColladaTag). Otherwise, while there is no ".prj", addPrj runs (the "Add PRJ"
// command: it may copy one beside the model or ask the user); when the ".prj" exists then,
// epsg = the code of its system (PrjFile; 0 when the system has no code or the text is no WKT,
// problem then set). Without any source (None) epsg and cs keep their values, apart from the
// -1 of a Collada model without a tag.
CsSource readCoordinateSystemFirstStage(const std::string& modelPath, const std::function<void()>& addPrj,
                                        int& epsg, mx::gis::CoordinateSystem& cs, std::string& problem);
// The same; when addPrj gave the model a copy of a ".prj" found in its folder (folderPrjFor),
// borrowed names that file (else it is emptied).
CsSource readCoordinateSystemFirstStage(const std::string& modelPath, const std::function<void()>& addPrj,
                                        int& epsg, mx::gis::CoordinateSystem& cs, std::string& problem,
                                        std::string& borrowed);

// Second stage, after the Z-up turn: cs = the system of the model's ".prj", or of the folder's
// ".prj" (folderPrjFor) when the model has none. A system taken from the model's own
// Collada tag (firstStage) is kept: a ".prj" lying in the folder does not replace
// it. epsg is not read again. True when cs was set; false, cs unchanged, when there was no file
// to use or it held no WKT (problem then says which).
bool readCoordinateSystemSecondStage(const std::string& modelPath, CsSource firstStage,
                                     mx::gis::CoordinateSystem& cs, std::string& problem);
// The same; when cs was set from a ".prj" of the folder that is not the model's, borrowed names
// that file.
bool readCoordinateSystemSecondStage(const std::string& modelPath, CsSource firstStage,
                                     mx::gis::CoordinateSystem& cs, std::string& problem,
                                     std::string& borrowed);

// "Add PRJ": copies source over the model's ".prj" (modelPrjTarget). True when the model has
// the file afterwards (also when source already is that file); false, with error set, when the
// copy failed.
bool copyPrjBesideModel(const std::string& source, const std::string& modelPath, std::string& error);

// "Show PRJ": copies the model's ".prj" to workFolder + its file name with ".txt", so a text
// editor never opens the model's own file. The copy's path; empty when the model has no ".prj"
// or the copy failed.
std::string copyPrjForShowing(const std::string& modelPath, const std::string& workFolder);

// The site of the open model: OCENTERLat and OCENTERLon of the project centre (OCENTER +
// Offset) in GlobalCS's geographic system, and CenterPwgs, the same point in WGS84 (x longitude,
// y latitude). All 0 without a coordinate system. False, with problem set to a text for the user
// that gives the reason, when GlobalCS cannot convert the centre (a grid file it needs is not on
// this computer, for instance): the system is then refused, GlobalCS emptied and EPSG 0.
bool takeSitePosition(std::string& problem);

} // namespace mx::models
