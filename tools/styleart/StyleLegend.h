#pragma once

#include <string>

struct KitStyle;
class StyleCollection;

// A sheet of the parsed style: each road type as a line with its casing at zooms 12, 15
// and 17, each area as a swatch, each POI icon with its label font. Written to `path`.
bool drawStyleLegend(const StyleCollection& style, const KitStyle& kit, const std::string& path,
                     const std::string& fontFolder, std::string& error);
