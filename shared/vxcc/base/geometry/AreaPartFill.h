#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/base/projection/Vec2.h"

// One area of a drawable: points [first, end) of its point vector, as one ring or as
// `ringCount` rings of `ringSizes` points one after another.
template <typename T>
struct AreaPart {
  const std::vector<vec2<T>>* points = nullptr;
  int first = 0;
  int end = 0;
  int ringCount = 1;
  const std::uint16_t* ringSizes = nullptr;
};

// Appends the part's fill as one triangle strip: the plain fill below a pattern size of 1,
// else the fill with pattern coordinates from (patternOffsetX, patternOffsetY). A part whose
// range lies outside its points, or whose rings need more points than the range holds,
// appends nothing. Answers the vertices appended.
template <typename T>
int processGeometryPart(std::vector<float>& out, const AreaPart<T>& part, int patternSize,
                        int patternOffsetX, int patternOffsetY, PartRange* range);

extern template int processGeometryPart<int>(std::vector<float>&, const AreaPart<int>&, int, int,
                                             int, PartRange*);
extern template int processGeometryPart<float>(std::vector<float>&, const AreaPart<float>&, int,
                                               int, int, PartRange*);
