#pragma once

#include <vector>

#include "shared/vxcc/data/packages/VXPackage.h"

// Offline map packages through the flat interface. Each function holds mapDataMutex, so no
// package moves while a map version switches. Before the engine is initialised and while it
// finalizes none touches a file: VX_AddPackage answers 15 and the others false.

// True when folder + "/" + file is a structurally sound package file.
bool VX_CheckPackage(const char* folder, const char* fileName);
// Installs the download folder's package `name` into map version `version`; the bit mask of
// the parts that were missing or could not be moved, 0 when all were installed. A name that
// is not one plain path component, or a version that names no eight-digit folder, gives 15.
int VX_AddPackage(const char* sourceFolder, const char* name, int version);
// True when a file of the package was removed.
bool VX_DeletePackage(const char* name);
// Replaces the list with the installed packages.
bool VX_GetPackageList(std::vector<VXPackage>& packages);
