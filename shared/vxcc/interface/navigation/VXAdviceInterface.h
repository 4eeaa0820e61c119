#pragma once

#include <vector>

#include "shared/vxcc/advice/VXAdvisorColor.h"
#include "shared/vxcc/advice/VXCrossingDescriptor.h"

// Crossing pictures of visual advice through the flat interface. Each writes its API line
// first and answers false without a started engine.

// Writes the crossing's picture in the map style's advice sizes at the display density, in
// the colours given, as a PNG file at `path`, its folders created. True when written.
bool VX_RenderCrossingAdviceInPngFile(const VXCrossingDescriptor& crossing, const char* path,
                                      const VisualAdviceColors& colours);
// Replaces the application's colours per country and street type, and forgets the pictures
// the map matcher rendered with the old ones.
bool VX_SetVisualAdvisorColors(const std::vector<VXAdvisorColor>& colours);
