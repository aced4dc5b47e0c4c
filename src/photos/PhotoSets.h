#pragma once
// The oblique footprint sets and facade photo containers of the open model, as far as opening a
// model asks for them. Reading the footprint shapefiles and the facade containers themselves is
// not part of this library yet: both calls report no photos, so a model opens as one without
// oblique or facade photos.

// Facade containers ("*.fac" in the model folder's "FACADES/"): DezeFacades = 0 first; returns
// the number of facade photo records loaded, 0 when the model has none.
int LoadFacades();

// The footprint list SLANTORSLANTORTXT: returns the number of oblique images of its footprint
// files, 0 (and nothing changed) when the list file does not exist.
int AnalyzeExtentOfslantorSlantor();
