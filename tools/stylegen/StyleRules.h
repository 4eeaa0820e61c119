#pragma once

#include <cstdint>

#include "tools/stylegen/StylePalette.h"

// How a code of the map data is drawn; colours are palette roles.
enum class DrawKind { Road, DashedRoad, Area, Building, Line, DashedLine, Place, Poi, HouseNumber };

struct CodeRule {
  int code;
  DrawKind kind;
  uint32_t StylePalette::*fill;
  uint32_t StylePalette::*casing = nullptr;  // null: no casing
  // Fill and casing widths at zoom 16, density 1, in points.
  float width16 = 0;
  float casing16 = 0;
  // Built-in dash row of dashed lines.
  int dashRow = 0;
  // Label: none, road name, water, park, place or POI.
  enum Label { None, RoadName, Water, Park, PlaceLabel, PoiLabel } label = None;
  // Roads with references carry a shield; the badge cell is chosen by the renderer.
  bool shield = false;
  // Dropped at medium and low detail.
  bool minor = false;
  // Widths scaled by one of the palette's emphases: 0 none, 1 bicycle, 2 motorway, 3 path.
  int emphasis = 0;
  // POIs: plate group (0-7) and pictogram letter; places: the kind name and font row.
  int plateGroup = 0;
  char letter = 0;
  const char* placeName = nullptr;
  int placeSize = 0;  // 0 smallest to 4 country
};

// The rule of a code, or null when the table has none (stylegen then refuses to write).
const CodeRule* ruleFor(int code);
