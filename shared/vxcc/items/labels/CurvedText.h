#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/pipeline/ItemBox.h"
#include "shared/vxcc/items/labels/PathPlacement.h"

struct LabelRTree;

// A name laid along a line of the map: the text, the Mercator box of its piece of line and
// the path it follows. Built with the road and shape render tiles; the label passes
// measure and place it.
struct CurvedText {
  std::string name;
  // The name is not empty.
  bool enabled = false;
  // The road runs one way.
  bool oneWay = false;
  ItemBox box;
  // Measured extent of the name in pixels, empty until measured.
  ItemBox textBox;
  float measuredDensity = 1.0f;
  uint16_t measuredFontId = 0;
  // The path's points relative to `pathOrigin`, and their whole-unit distances from the
  // first point along the path.
  std::vector<vec2<int32_t>> pathPoints;
  std::vector<uint32_t> pathDistances;
  vec2<int32_t> pathOrigin{0, 0};
  // Where the name was laid along its path in the last layout.
  std::vector<PathPlacement> placements;

  // The most copies one walk along the path tries.
  static constexpr int kMaxPlacementPasses = 1000;

  // Replaces `placements` by the copies of the name that fit along path points `first` to
  // `last`: repeated about every `spacing` + text width / `lengthDivisor` map units, each
  // clear of the boxes in `tree` and of the road's sharp bends, meeting `viewBox` (map units
  // relative to the view centre) and turned to read left to right at `viewAngle` degrees.
  // Points are moved by the origin into view-centred map units; `scale` is pixels per map
  // unit. Copies that were shown (`previous`) keep their places without a margin. The boxes
  // of every copy placed go into the tree.
  void placeAlongPath(int first, int last, float spacing, const IntBox& viewBox, LabelRTree* tree,
                      float originX, float originY, float scale, int32_t viewAngle,
                      float lengthDivisor, const std::vector<PathPlacement>& previous);

  // Whether the copy fits: its segment boxes of thickness `height` meet no box of the tree
  // (its end segments tested twice as thick and lengthened by `endExtension`), together
  // they meet `viewBox`, and the road turns by no more than 45° under it. A copy that fits
  // has its boxes inserted into the tree.
  static bool fitPlacement(const PathPlacement& placement, const IntBox& viewBox, LabelRTree* tree,
                           float height, float endExtension);

  // The point halfway along path points `first` to `last`, moved by the origin and with y
  // turned downwards; false when the stretch is shorter than a third of the name at pixel
  // scale `scale`.
  bool midpointAnchor(int first, int last, double originX, double originY, float scale,
                      vec2<double>& anchor) const;
};
