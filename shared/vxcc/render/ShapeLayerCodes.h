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
