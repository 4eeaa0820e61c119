#pragma once

#include <vector>

#include "shared/vxcc/base/text/GLColor.h"

struct VXViewState;

// The heading indicator at the current position: by the heading mode, nothing (0), a cone of
// the style's colour sized by the zoom (1), or the style's heading image at a fixed size (2).
// Its last radius stays for the passes that size themselves by it. GL thread only.
class HeadingIndicator {
 public:
  // What one frame draws the indicator with.
  struct Frame {
    int mode = 1;
    const VXViewState* view = nullptr;
    bool view3D = false;
    // The current position in Mercator units and the heading it points to, in degrees.
    double x = 0.0;
    double y = 0.0;
    float heading = 0.0f;
    GLColor coneColour;
    // The heading image's texture; 0 when the style has none.
    unsigned imageTexture = 0;
  };

  // Rim points of the cone for a radius: five per whole unit over 60, at most 120.
  static int fanPointCount(float radius);

  // Mode 0 draws nothing and keeps the last radius. Otherwise the radius of the mode, zoom
  // and density is stored first. The cone is drawn with the current matrices (those of the
  // position); the image places itself at the position with the view's own matrices. A
  // radius that is not a positive number draws nothing.
  void draw(const Frame& frame);

  float radius() const { return radius_; }
  // The cone's last fan: the centre, then the rim, as x, y pairs about the position.
  const std::vector<float>& fan() const { return fan_; }

 private:
  void buildFan();
  void drawCone(const Frame& frame);
  void drawImage(const Frame& frame);

  float radius_ = 0.0f;
  std::vector<float> fan_;
};
