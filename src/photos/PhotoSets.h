#pragma once
// The facade photo containers of the open model, as far as opening a model asks for them. Reading
// the facade containers themselves is not part of this library yet: the call reports no photos,
// so a model opens as one without facade photos. (The oblique footprint sets: FootprintSets.h.)

// Facade containers ("*.fac" in the model folder's "FACADES/"): DezeFacades = 0 first; returns
// the number of facade photo records loaded, 0 when the model has none.
int LoadFacades();
