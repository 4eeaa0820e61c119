#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/search/VXResultsParents.h"

// The travel-guide articles of a map place: a flag byte and the article names in
// English, German, French, Italian and Spanish.
struct POIWikiArticles {
  uint8_t flags = 0;
  std::string english;
  std::string german;
  std::string french;
  std::string italian;
  std::string spanish;
};

// The map place under a tap, as VX_GetPOI answers it.
struct VXMapPOIInfo {
  double longitude = 0.0;
  double latitude = 0.0;
  int32_t categoryCode = 0;
  int32_t secondValue = 0;
  std::string name;
  double mercatorX = 0.0;
  double mercatorY = 0.0;
  bool hasArticles = false;
  POIWikiArticles wikiArticles;
  std::vector<VXResultsParents> parents;
};
