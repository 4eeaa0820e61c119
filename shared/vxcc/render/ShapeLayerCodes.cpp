/*
 * Picks the area codes a pass draws. Without the filter, every code is kept. With the filter, the
 * codes are split by membership in kFilteredAreaCodes.
 */
#include "shared/vxcc/render/ShapeLayerCodes.h"

#include <algorithm>
#include <iterator>

std::vector<int32_t> shapePassCodes(const std::vector<int32_t>& zoomCodes, bool categoryFilter,
                                    bool filteredOnly) {
  if (!categoryFilter) {
    return zoomCodes;
  }
  const auto filtered = [](int32_t code) {
    return std::find(std::begin(kFilteredAreaCodes), std::end(kFilteredAreaCodes), code) !=
           std::end(kFilteredAreaCodes);
  };
  std::vector<int32_t> codes;
  // Keeps the input order. For example, {1011, 2000} gives {1011} for the filtered pass and {2000}
  // for the main pass.
  std::copy_if(zoomCodes.begin(), zoomCodes.end(), std::back_inserter(codes),
               [&](int32_t code) { return filtered(code) == filteredOnly; });
  return codes;
}
