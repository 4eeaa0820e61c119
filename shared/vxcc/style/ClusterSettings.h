#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/style/StyleColor.h"

// How place clusters are labelled ("cluster" section). Colours are clear until set.
struct ClusterSettings {
  std::vector<uint32_t> fontIds;
  // The id of the style's detail level, picked from a list of four.
  int32_t fontId = 0;
  StyleColor earTextColor = StyleColor::clear();
  StyleColor earTextOutlineColor = StyleColor::clear();
  StyleColor customPinTextColor = StyleColor::clear();
  StyleColor customPinTextOutlineColor = StyleColor::clear();
  StyleColor customEarTextColor = StyleColor::clear();
  StyleColor customEarTextOutlineColor = StyleColor::clear();
  StyleColor customRecentsIconColor = StyleColor::clear();
  StyleColor foursquareFontColor = StyleColor::clear();
  StyleColor foursquareFontOutlineColor = StyleColor::clear();
};
