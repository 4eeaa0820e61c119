/*
 * Splits a zoom level's shape codes into the lists the area passes and the hill-shading passes
 * draw, keeping the input order in every result. The split uses two tests: whether a code is one
 * of kFilteredAreaCodes, and whether it is redrawn over the shading, which depends on the zoom.
 */
#include "shared/vxcc/render/frame/ShapeLayerCodes.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int32_t kRedrawnFarOut[] = {1012, 1131};
constexpr int32_t kRedrawn[] = {1003, 1012, 1004, 1129, 1134, 1133, 1131};

// At zoom 10 or below only the short list applies. For example, 1003 at zoom 10.0 is not redrawn,
// but at zoom 10.5 it is.
bool redrawnOverShading(int32_t code, float zoom) {
  const auto contains = [code](const auto& list) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
  };
  return zoom <= 10.0f ? contains(kRedrawnFarOut) : contains(kRedrawn);
}

bool filteredCategory(int32_t code) {
  return std::find(std::begin(kFilteredAreaCodes), std::end(kFilteredAreaCodes), code) !=
         std::end(kFilteredAreaCodes);
}

}  // namespace

std::vector<int32_t> shapePassCodes(const std::vector<int32_t>& zoomCodes, bool categoryFilter,
                                    bool filteredOnly) {
  if (!categoryFilter) {
    // With the filter off, filteredOnly is ignored and both passes get the whole list unchanged.
    return zoomCodes;
  }
  std::vector<int32_t> codes;
  // filteredOnly true keeps only the filtered categories and false keeps the rest. For example,
  // {1011, 1003} gives {1011} and {1003}.
  std::copy_if(zoomCodes.begin(), zoomCodes.end(), std::back_inserter(codes),
               [&](int32_t code) { return filteredCategory(code) == filteredOnly; });
  return codes;
}

std::vector<int32_t> hillShadedCodes(const std::vector<int32_t>& passCodes, float zoom) {
  std::vector<int32_t> codes;
  std::copy_if(passCodes.begin(), passCodes.end(), std::back_inserter(codes), [zoom](int32_t code) {
    // Filtered categories are never shaded here, whether or not the category filter is on.
    return !redrawnOverShading(code, zoom) && !filteredCategory(code);
  });
  return codes;
}

std::vector<int32_t> hillShadingRedrawnCodes(const std::vector<int32_t>& zoomCodes, float zoom,
                                             bool categoryFilter) {
  std::vector<int32_t> codes;
  std::copy_if(zoomCodes.begin(), zoomCodes.end(), std::back_inserter(codes),
               [zoom, categoryFilter](int32_t code) {
                 // A filtered category joins the redrawn list only when the filter is off. With
                 // the filter on, the overlay pass draws those categories instead.
                 return redrawnOverShading(code, zoom) ||
                        (!categoryFilter && filteredCategory(code));
               });
  return codes;
}
