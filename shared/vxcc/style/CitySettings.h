#pragma once

#include <cstdint>
#include <set>
#include <vector>

// How city labels of one size class are drawn.
struct CityPoiLevel {
  float iconScaleFactor = 0.0f;
  float scaleFactor = 1.0f;
  int32_t brightnessFactor = 0;
  int32_t outlineAlphaFactor = 0;
};

// City label settings ("city" section).
struct CitySettings {
  // Four font ids each, one per detail level.
  std::vector<uint32_t> capitalFontIds;
  std::vector<uint32_t> heatMapFontIds;
  std::vector<CityPoiLevel> poiLevels;
  float failoverScaleFactor = 0.0f;
  std::set<int32_t> importantPois;
  std::vector<float> levelThresholds;
};
