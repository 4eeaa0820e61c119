#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/style/CitySettings.h"
#include "shared/vxcc/style/ClusterSettings.h"
#include "shared/vxcc/style/IconStyle.h"
#include "shared/vxcc/style/NavigationSettings.h"
#include "shared/vxcc/style/StyleBadge.h"
#include "shared/vxcc/style/StyleFont.h"
#include "shared/vxcc/style/VXFeatureProperties.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/style/WorldSettings.h"

// Everything one load of a style file produced. A collection installs it whole once the
// load completed and never changes it afterwards, so readers holding a snapshot see
// one file's values only, never a mix or a half-built map.
struct StyleContent {
  static constexpr int kZoomCount = 19;
  static constexpr int kDetailLevelCount = 4;
  static constexpr int kPopulationCodes = 1024;

  using RecordMap = std::unordered_map<uint32_t, std::shared_ptr<const VXStyle>>;
  using CodeLists = std::array<std::vector<int32_t>, kZoomCount>;

  static constexpr uint32_t recordKey(uint16_t code, uint16_t zoom) {
    return static_cast<uint32_t>(code) << 16 | zoom;
  }

  // Records by recordKey: data codes, and the engine's own attribute codes.
  RecordMap styles;
  RecordMap attributeStyles;
  std::unordered_map<uint16_t, std::string> styleTypeNames;
  std::unordered_map<uint16_t, std::string> attributeTypeNames;
  // The first name given for each code.
  std::unordered_map<uint16_t, std::string> codeNames;

  // The codes drawn at each zoom.
  CodeLists attributeCodes;
  CodeLists poiCodes;
  CodeLists roadCodes;
  CodeLists shapeCodes;
  CodeLists roadCodesWithoutNavigation;
  CodeLists shapeCodesWithoutNavigation;
  // Per detail level, the highest road level read from the tree at each zoom.
  std::array<std::vector<int32_t>, kDetailLevelCount> maxFC;
  int16_t globeTextureZoom = 0;
  std::array<int16_t, kDetailLevelCount> worldTextureZoom{};
  // Line widths of the 3D view are multiplied by these, by zoom.
  std::map<uint16_t, float> zoomFactors3D;
  // Road and shape codes from `styles`; attribute codes from `attributeStyles`.
  std::unordered_map<int32_t, VXFeatureZoomTable> lineZoomTables;
  std::unordered_map<int32_t, VXFeatureZoomTable> attributeZoomTables;

  WorldSettings world;
  // By detail level: the zoom from which traffic of road levels 1 and 3 shows.
  std::map<int32_t, int32_t> fc1TrafficZoomThresholds;
  std::map<int32_t, int32_t> fc3TrafficZoomThresholds;
  // "watercategory", "forrestgrass", "landresidential", "specialpoly".
  std::unordered_map<std::string, std::string> categories;
  std::bitset<kPopulationCodes> population;
  // By code: 0 country, 1 state, 3 other places, 5 suburb.
  std::map<uint16_t, uint16_t> populationKinds;

  // The texture handles inside are the renderer's, written on the GL thread.
  std::map<uint16_t, std::shared_ptr<IconStyle>> textures;
  std::map<uint16_t, std::shared_ptr<IconStyle>> customTextures;
  std::map<uint16_t, std::shared_ptr<StyleBadge>> badges;
  std::map<uint16_t, StyleFont> fonts;
  // By detail level, the fonts it uses.
  std::map<uint32_t, std::set<int32_t>> levelFontSets;
  // Incident kind (0 undefined to 8 cluster) -> texture id.
  std::map<int32_t, uint16_t> trafficIconTextures;
  // Colour slot (0 red to 8 blocked3d) -> texture id.
  std::map<int32_t, uint16_t> trafficColorTextures;

  ClusterSettings cluster;
  CitySettings city;
  NavigationSettings navigation;

  // What the load built, as counted against the style caps of DecodeLimits: the records
  // stored, the bytes copied into the content, and the pixels of the style's images that
  // lie in its folder.
  struct Cost {
    std::size_t records = 0;
    std::size_t bytes = 0;
    uint64_t imagePixels = 0;
  };
  Cost cost;

  const RecordMap& records(bool attributes) const { return attributes ? attributeStyles : styles; }
  // The record stored for exactly this code and zoom, or null.
  std::shared_ptr<const VXStyle> find(bool attributes, uint16_t code, uint16_t zoom) const;
  // The texture of an id in `textures`, or null.
  std::shared_ptr<const IconStyle> texture(uint16_t id) const;
};
