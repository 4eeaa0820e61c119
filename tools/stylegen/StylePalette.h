#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The colours of one kit style, 0xRRGGBB each. stylegen writes them into the style;
// styleart draws the style's images with them, so both agree.
struct StylePalette {
  uint32_t land, residential, commercial;
  uint32_t water, waterLine;
  uint32_t park, pitch, forest, beach, cemetery, glacier;
  uint32_t building, buildingOutline, pier;
  uint32_t motorway, motorwayCasing, primary, primaryCasing, secondary, secondaryCasing;
  uint32_t tertiary, tertiaryCasing, minor, minorCasing;
  uint32_t footway, cycleway, track, ferry, rail, boundary;
  uint32_t labelText, labelHalo, waterLabel, parkLabel;
  // POI plates: food, lodging, culture, health, transport, shops, services, leisure.
  uint32_t plates[8];
  // Traffic from free to blocked (attribute codes 40 to 44).
  uint32_t traffic[5];
  uint32_t route, reachable, bicycleLane, bicycleRoute, arrow, marker, accent;
  // Widths of cycleways, lanes and the route overlay are multiplied by this.
  float bicycleEmphasis;
  // Widths of motorways and trunks are multiplied by this.
  float motorwayEmphasis;
  // Widths of paths, tracks and steps are multiplied by this.
  float pathEmphasis;
  // Buildings drawn; few POIs; casings from this zoom.
  bool buildings;
  bool fewPois;
  int casingFromZoom;
};

struct KitStyle {
  std::string folder;  // "DayStyle"
  std::string file;    // "daystyle.json"
  StylePalette palette;
};

// The six kit styles: day and night designed, the others derived from them.
const std::vector<KitStyle>& kitStyles();
// The kit style whose file is `file`, or null.
const KitStyle* kitStyleForFile(const std::string& file);

// "RRGGBB".
std::string hexColor(uint32_t colour);
