#pragma once

#include <algorithm>

// The heat-map legend's bar and label column in the pixels of a frame of width × height
// (rows top-down), from its layout: a length of 0.35 × the larger side, the bar's left edge
// 0.14 lengths left of the centre, its bottom 1.25 lengths below it, a tenth and a bit wide
// and one length long; the labels beside it, two font sizes (a 64th of the larger side) and
// a gap wide. The bar shows its picture upright: the picture's top row at the bar's top.
struct HeatMapLegendRects {
  float length;
  int barLeft, barRight, barTop, barBottom, labelsRight;
};

inline HeatMapLegendRects heatMapLegendRects(int width, int height) {
  const float larger = static_cast<float>(std::max(width, height));
  const float length = 0.35f * larger;
  const float left = static_cast<float>(width) / 2.0f - 0.14f * length;
  const float bottom = static_cast<float>(height) / 2.0f + 1.25f * length;
  return {length,
          static_cast<int>(left),
          static_cast<int>(left + length / 11.0f) + 1,
          static_cast<int>(bottom - length),
          static_cast<int>(bottom) + 1,
          static_cast<int>(left + length / 11.0f + 4.0f + 2.0f * larger / 64.0f) + 2};
}
