#pragma once

#include <cstdint>

#include "shared/vxcc/state/VXInitParameters.h"

// The map styles of the flat interface. Every function but VX_ParseStyle and
// VX_RemoveStyle creates or deletes GL textures and runs on the GL thread, between frames.

// Parses a style once per id: asynchronously on its own thread (reporting through the
// style-parse callback) or on the caller's thread. A style id already known is ignored.
void VX_ParseStyle(const VXStyleParameters& parameters, bool asynchronous);

// Reloads style 0 from another file, makes it current and rebuilds the renderer's style
// resources for it. 1 when switched; 0, changing nothing, when the engine is not
// initialised, holds no style 0, a text is null or the file cannot be read.
int VX_SwitchStyle(const char* folderPath, const char* filePath, uint32_t detailLevel,
                   int32_t displayDensity);
// Makes the parsed style of this folder (with its trailing "/") current, drawing from the
// images VX_LoadFastStyle preloaded; nothing is parsed or loaded.
void VX_FastSwitchStyle(const char* folderPath);
// Destroys a parsed style; style 0 and the current style stay.
void VX_RemoveStyle(uint32_t styleId);
// Preloads a parsed style's images into the second texture set.
void VX_LoadFastStyle(uint32_t styleId);
// Frees the second texture set, unless the current style draws from it.
void VX_UnloadFastStyle();
