#pragma once

#include <cstdint>
#include <vector>

// Area categories that a category-filtered map draws above the routes instead of in the
// main area pass.
inline constexpr int32_t kFilteredAreaCodes[] = {1011, 1015, 1016, 1031};

// The shape codes an area pass draws, in the style's order (top layer first): with the
// category filter on, the main pass leaves the filtered categories out and the filtered
// pass keeps only them.
std::vector<int32_t> shapePassCodes(const std::vector<int32_t>& zoomCodes, bool categoryFilter,
                                    bool filteredOnly);

// Hill shading. The area codes shaded with the frame's picture: the pass's codes less the
// categories drawn again on top (the water, kept exact, and beyond zoom 10 the other areas
// whose colours must stay as styled) and less the filtered categories.
std::vector<int32_t> hillShadedCodes(const std::vector<int32_t>& passCodes, float zoom);
// The zoom's codes drawn again over the shading, in the style's order; the filtered
// categories are among them unless the category filter leaves them to the overlay pass.
std::vector<int32_t> hillShadingRedrawnCodes(const std::vector<int32_t>& zoomCodes, float zoom,
                                             bool categoryFilter);
