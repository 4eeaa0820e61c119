#pragma once

// One touch move's share of a map movement: the pan in points, the scale factor and the
// rotation in degrees. The render loop merges the steps that arrive between two frames.
struct TSMapGestureStep {
  int panX = 0;
  int panY = 0;
  float scale = 1.0f;
  float rotation = 0.0f;
};
