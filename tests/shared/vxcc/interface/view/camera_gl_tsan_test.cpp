// The camera from three sides at once: the animation thread turns and zooms the view, a host
// thread pans, zooms, reads the zoom and gestures, and the GL thread draws frames from it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

class CameraThreadsTest : public MonacoEngineGLTest {
 public:
  CameraThreadsTest() : MonacoEngineGLTest(MonacoEngineOptions{.labels = false}) {}
};

TEST_F(CameraThreadsTest, HostCallsAnimationAndFramesShareTheCamera) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(15.0f, 0, 0);
  ASSERT_NE(mapViewAnimationRecord(), nullptr);
  std::atomic<bool> drawing{true};
  std::atomic<int> rounds{0};
  std::thread host([&] {
    for (int i = 0; drawing.load(); ++i) {
      // Long animations keep the thread stepping zoom and angle under the calls below.
      VX_SetZoom(i % 2 == 0 ? 13.0f : 16.0f, 1, 400);
      VX_SetAngle(static_cast<float>((i * 37) % 360), 1, 400);
      VX_Transform(i % 7 - 3, 3 - i % 5, 1.0f, 1.5f);
      const float zoom = VX_GetZoom();
      EXPECT_TRUE(std::isfinite(zoom));
      VX_SetZoom(zoom + (i % 2 == 0 ? 0.25f : -0.25f), 0, 0);
      VX_ZoomInAt(100.0 + i % 300, 200.0, 0.5f, i % 2, 300);
      VX_ZoomOut(0.5f, 0, 0);
      // Gestures read the view for their speeds and directions while the animation moves it.
      VX_NotifyPositionTouch(10, 10, i % 3);
      VX_NotifyTargetTouch(2, static_cast<float>(i % 4), i % 3);
      rounds.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int frame = 0; frame < 40; ++frame) {
    render();
  }
  drawing.store(false);
  host.join();
  EXPECT_GT(rounds.load(), 0);
  const float zoom = VX_GetZoom();
  EXPECT_GE(zoom, 1.0f);
  EXPECT_LE(zoom, 18.999f);
}

}  // namespace
