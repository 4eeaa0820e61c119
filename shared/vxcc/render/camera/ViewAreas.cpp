/*
 * Derives a view's visible areas from its diagonals. Each area is the bounding box of a wedge
 * around the view centre that reaches 0.5 r behind and a per-area multiple of r ahead. In 2D every
 * area repeats area 0. In 3D each area gets its own reach and then grows with the camera's centre
 * and distance parameters. growTiltedFirstArea widens area 0 as a separate later step.
 */
#include "shared/vxcc/render/camera/ViewAreas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shared/vxcc/base/geometry/WedgeBounds.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/frame/FrameSetupGeometry.h"

namespace {

MercatorBox toMercatorBox(const IntBox& box) {
  return MercatorBox{box.minimum.x, box.minimum.y, box.maximum.x, box.maximum.y};
}

// Saturates instead of wrapping when a grown box passes the int32 range.
int32_t clampToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// About the box's centre, size × factor, in whole units: y first, then x.
void scaleByFactor(MercatorBox& box, float factor) {
  // Sizes are inclusive (high + 1 − low). Example: 0..99 with factor 0.5 gives size 100, centre 50
  // and half 25, so the box becomes 25..75.
  const auto scaleAxis = [factor](int32_t& low, int32_t& high) {
    const int64_t size = static_cast<int64_t>(high) + 1 - low;
    const int64_t center = low + size / 2;
    const int64_t half =
        saturatingTruncate(static_cast<double>(factor) * static_cast<double>(size)) / 2;
    low = clampToInt(center - half);
    high = clampToInt(center + half);
  };
  scaleAxis(box.minY, box.maxY);
  scaleAxis(box.minX, box.maxX);
}

// About the box's centre by k, half-sizes in double precision rounded toward zero.
void growByFactor(MercatorBox& box, double k) {
  // Example: 0..100 with k = 1.5 gives half 75 and centre 50, so the box becomes −25..125.
  const auto growAxis = [k](int32_t& low, int32_t& high) {
    const double half = (static_cast<double>(high) - low) * 0.5 * k;
    const int64_t center = (static_cast<int64_t>(low) + high) / 2;
    low = saturatingTruncate(static_cast<double>(center) - half);
    high = saturatingTruncate(static_cast<double>(center) + half);
  };
  growAxis(box.minX, box.maxX);
  growAxis(box.minY, box.maxY);
}

}  // namespace

void computeViewAreas(VXViewState& view, bool is3D, const ViewAreaFactors& factors, bool terrain) {
  const ViewDiagonals diagonals = viewDiagonals(view);
  const float r = diagonals.r;
  const float e = diagonals.e;
  const float g = diagonals.g;
  const auto cx = static_cast<float>(view.centerX);
  const auto cy = static_cast<float>(view.centerY);
  // Ahead is the top of the screen, away from the directions' positive side, as in the
  // view's quadrilateral: the far distance goes on the negative side.
  const auto area = [&](float back, float front) {
    return toMercatorBox(wedgeBounds(cx, cy, front, back, e, g));
  };
  auto& areas = view.visibleAreas;
  // Area 1 is copied before the factor scaling, so it keeps the unscaled box.
  areas[0] = area(0.5f * r, (is3D && !terrain ? 2.7f : 0.5f) * r);
  areas[1] = areas[0];
  if (factors[0] != 1.0f) {
    scaleByFactor(areas[0], factors[0]);
  }
  if (!is3D) {
    std::fill(areas.begin() + 2, areas.end(), areas[0]);
    if (factors[1] != 1.0f) {
      // Rebuilt from the unscaled area 1, so factor 1 applies to the original size and not on top
      // of factor 0.
      MercatorBox rebuilt = areas[1];
      scaleByFactor(rebuilt, factors[1]);
      // The centre of area 6 with the scaled size of area 1.
      const int64_t centerX = (static_cast<int64_t>(areas[6].minX) + areas[6].maxX) / 2;
      const int64_t centerY = (static_cast<int64_t>(areas[6].minY) + areas[6].maxY) / 2;
      const int64_t halfX = (static_cast<int64_t>(rebuilt.maxX) - rebuilt.minX) / 2;
      const int64_t halfY = (static_cast<int64_t>(rebuilt.maxY) - rebuilt.minY) / 2;
      areas[6] = MercatorBox{clampToInt(centerX - halfX), clampToInt(centerY - halfY),
                             clampToInt(centerX + halfX), clampToInt(centerY + halfY)};
    }
    return;
  }
  const float zoom = view.zoom;
  // Above zoom 17 areas 6 and 7 reach further. At zoom 19 they reach 4.1 + 2 × 1.5 = 7.1 r and 3.7
  // + 2 × 2 = 7.7 r.
  const float f6 = zoom > 17.0f ? (zoom - 17.0f) * 1.5f + 4.1f : 4.1f;
  const float f7 = zoom > 17.0f ? (zoom - 17.0f) * 2.0f + 3.7f : 3.7f;
  // fronts[n] is the reach ahead of area n + 2. Area 4 follows density, so density 10 gives 1.35
  // r.
  const float fronts[8] = {1.5f, 2.0f, view.density / 10.0f + 0.35f, 0.7f, f6, f7, 2.7f, 2.7f};
  for (std::size_t index = 2; index < areas.size(); ++index) {
    areas[index] = area(0.5f * r, fronts[index - 2] * r);
  }
  const CameraParameters& camera = view.currentCamera();
  double k = 1.0;
  // k takes the larger camera term and is capped at 2. A centre of 0.6 gives 0.3 × 1.5 + 1.1 =
  // 1.55, and a distance of 216 gives 1.5.
  if (camera.center > 0.4f) {
    k = std::max(k, (static_cast<double>(camera.center) - 0.3) * 1.5 + 1.1);
  }
  if (camera.distance > 145.0f) {
    k = std::max(k, static_cast<double>(camera.distance) / 144.0);
  }
  k = std::min(k, 2.0);
  // Area 1 never grows, and with terrain no area grows. Area 0 grows on top of its earlier factor
  // scaling.
  if (k > 1.0 && !terrain) {
    growByFactor(areas[0], k);
    for (std::size_t index = 2; index < areas.size(); ++index) {
      growByFactor(areas[index], k);
    }
  }
}

void growTiltedFirstArea(VXViewState& view) {
  // Example: zoom 14 with width 1000 gives k = 2 and d = 2000, so each side moves out 2000 and the
  // box becomes 5000 wide. At zoom 12 or below d is 0. The x width sets the growth on both axes.
  const float k = view.zoom > 12.0f ? std::min(6.0f, view.zoom - 12.0f) : 0.0f;
  MercatorBox& first = view.visibleAreas[0];
  const int64_t width = static_cast<int64_t>(first.maxX) + 1 - first.minX;
  const int64_t d = saturatingTruncate(static_cast<double>(k) * static_cast<double>(width));
  first = MercatorBox{clampToInt(first.minX - d), clampToInt(first.minY - d),
                      clampToInt(first.maxX + d), clampToInt(first.maxY + d)};
}
