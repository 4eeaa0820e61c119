#pragma once

#include <string>

// The kit's terrain colours by height, as the renderer reads them from "gradient.txt": one
// channel value a line, four lines (red, green, blue, alpha) per entry, an entry per 2 m
// from 0 m up. White up to 40 m, so that the sea and low flat ground keep their own colours
// under hill shading, then a light ramp of sand and stone that fades to near white at the
// top; opaque throughout.
inline constexpr int kTerrainGradientEntries = 1500;
inline constexpr int kTerrainGradientMetresPerEntry = 2;

std::string terrainGradientText();
