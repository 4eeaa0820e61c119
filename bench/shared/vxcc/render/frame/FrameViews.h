#pragma once

// The views the frame benchmarks draw. A: Monaco's harbour; B: the main road turned 30
// degrees; C: B in 3D at 16.5.

#include "shared/vxcc/interface/view/VXCameraInterface.h"

struct FrameView {
  double longitude;
  double latitude;
  float zoom;
  float angle;
  bool threeD;
};

inline constexpr FrameView kFrameViews[] = {{7.4246, 43.7384, 13.0f, 0.0f, false},
                                            {7.4215, 43.7365, 16.0f, 30.0f, false},
                                            {7.4215, 43.7365, 16.5f, 30.0f, true}};

// Puts the engine's camera on the view at once.
inline void showFrameView(const FrameView& view) {
  VX_SetView3D(view.threeD ? 1 : 0);
  VX_SetViewPosition(view.longitude, view.latitude, 0, 0);
  VX_SetZoom(view.zoom, 0, 0);
  VX_SetAngle(view.angle, 0, 0);
}
