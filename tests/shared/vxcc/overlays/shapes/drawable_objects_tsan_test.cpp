// A shape replaced on the host's thread while another thread asks what lies under a tap.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/overlays/shapes/DrawableObjectsLayer.h"

namespace {

// Turns Mercator x, y into a coordinate built with the converted y first and x second.
VXCoordinate at(double x, double y) {
  const vec2<double> gps = mercatorToGPS(x, y);
  return VXCoordinate{gps.y, gps.x};
}

TEST(DrawableObjectsTsanTest, AnIdentifierReusedDuringHitTestsIsAlwaysWholeOrAbsent) {
  DrawableObjectsLayer layer;
  const GLColor red{1.0f, 0.0f, 0.0f, 1.0f};
  const GLColor clear{0.0f, 0.0f, 0.0f, 0.0f};
  const std::vector<VXCoordinate> square{at(1000000, 1000000), at(1000100, 1000000),
                                         at(1000100, 1000100), at(1000000, 1000100)};
  // Half a unit past the square's centre, so the tap lies well inside its 100-unit sides.
  const vec2<double> inside = mercatorToGPS(1000050.5, 1000050.5);
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::thread taps([&] {
    while (!done.load()) {
      const int32_t id = layer.objectAtLocation(inside.y, inside.x, 1.0);
      // Only 7, the polygon whole, or 0, nothing hit while it is removed, may come back.
      if (id != 7 && id != 0) {
        misses.fetch_add(1);
      }
    }
  });
  for (int round = 0; round < 2000; ++round) {
    layer.addPolygon(7, square, red, clear, 0, 0, 0, 0);
    // Rounds 0, 10, ..., 1990 remove the polygon and the next round adds it again; round 1999
    // leaves it added, hence one object at the end.
    if (round % 10 == 0) {
      layer.remove(7);
    }
  }
  done.store(true);
  taps.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(layer.size(), 1u);
}

}  // namespace
