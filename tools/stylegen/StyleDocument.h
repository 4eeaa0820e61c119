#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "tools/stylegen/StylePalette.h"

// The codes of the map data with their tree levels, as the mapping table gives them.
struct MappingCodes {
  struct Code {
    int code;
    int level;
  };
  std::vector<Code> roads;
  std::vector<Code> shapes;
  std::vector<Code> pois;
};

// The zoom from which roads of a tree level show: level 1 from 8 to level 5 from 14.
int roadShowFromZoom(int level);

// Reads the codes from the mapping table; false with `error` set when it cannot.
bool readMappingCodes(const std::string& path, MappingCodes& codes, std::string& error);

// The whole style document of one kit style. Throws std::runtime_error naming a code
// that has no drawing rule.
Json::Value buildStyleDocument(const KitStyle& style, const MappingCodes& codes);

// The document as text, members in the order the style walk visits them.
std::string styleText(const Json::Value& document);

// Fixed texture ids and image names the kit's styles use; styleart draws them.
namespace KitTextures {
inline constexpr int kPoiIconBase = 1000;
inline constexpr int kTrafficKindBase = 2000;
inline constexpr int kTrafficSlotBase = 2010;
inline constexpr int kMarkerBase = 3100;
inline constexpr int kMarkerHeading = 3130;
inline constexpr int kOneWayArrow = 70;
inline constexpr int kShieldBadge = 1;
// The heat map's legend: the bar of its colours and the square of one grid cell. The
// renderer loads them only while heat-map resources are on, by these file names.
inline constexpr int kHeatMapLegend = 81;
inline constexpr int kHeatMapUnitSurface = 88;
inline constexpr const char* kHeatMapLegendFile = "heatmap_legend";
inline constexpr const char* kHeatMapUnitSurfaceFile = "heatmap_unitsurface";
// The search-result pins of the flat interface's fifth kind: icon and alternate icon.
inline constexpr int kSearchResultPin = 100;
inline constexpr int kSearchResultAlternatePin = 101;
}  // namespace KitTextures
