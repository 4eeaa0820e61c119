// A shape's identifier reused on the host's thread while the GL thread draws the frames and
// another thread asks what lies under a tap.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

// The harbour's middle: the view is centred on it, the square is drawn about it and every tap asks
// what lies there.
constexpr double kHarbourLongitude = 7.4235;
constexpr double kHarbourLatitude = 43.7352;

class ShapesTsanTest : public MonacoEngineGLTest {
 protected:
  ShapesTsanTest()
      : MonacoEngineGLTest(MonacoEngineOptions{.worldTextures = false, .labels = false}) {}
};

// The view is set inside gl->run, on the GL thread, before the two host threads start.
TEST_F(ShapesTsanTest, AnIdentifierReusedWhileFramesDrawAndTapsTest) {
  gl->run([] {
    VX_SetZoom(16.0f, 0, 0);
    VX_SetViewPosition(kHarbourLongitude, kHarbourLatitude, 0, 0);
  });
  const VXCoordinate centre{kHarbourLatitude, kHarbourLongitude};
  const double d = 0.001;
  const std::vector<VXCoordinate> square{{kHarbourLatitude - d, kHarbourLongitude - d},
                                         {kHarbourLatitude - d, kHarbourLongitude + d},
                                         {kHarbourLatitude + d, kHarbourLongitude + d},
                                         {kHarbourLatitude + d, kHarbourLongitude - d}};
  const float fill[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  const float border[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  // Each round puts a shape of another kind under identifier 7, replacing the last one; every
  // fourth round adds a polyline and removes it at once, so 7 is sometimes absent.
  std::thread shapes([&] {
    for (int round = 0; !done.load(); ++round) {
      switch (round % 4) {
        case 0:
          VX_AddObjectPolygon(7, square, fill, border, 4, 0, 0, 0);
          break;
        case 1:
          VX_AddObjectCircle(7, centre, 100.0f, 0, fill, border, 4, 6, 6, 0);
          break;
        case 2:
          VX_AddObjectMaskPolygon(7, square, fill, border, 2, 2.0f, 3, 3, 0);
          break;
        default:
          VX_AddObjectPolyline(7, square, border, 6, fill, 10, 0, 0, 0);
          VX_RemoveObject(7);
          break;
      }
    }
  });
  std::thread taps([&] {
    while (!done.load()) {
      // A tap at the centre may find shape 7 or nothing, given as 0; any other answer is counted
      // as wrong.
      const int id = VX_GetObjectAtLocation(centre);
      if (id != 0 && id != 7) {
        wrong.fetch_add(1);
      }
    }
  });
  // The test thread draws 200 frames while both threads run; only then is done set and the threads
  // joined.
  for (int frame = 0; frame < 200; ++frame) {
    EXPECT_TRUE(render());
  }
  done.store(true);
  shapes.join();
  taps.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
