// A frame reported complete is final: with nothing moved, the frames after it are the same to
// the byte. The map frames demo's views at zoom 13, 16 and 17, taken one after the other as the
// demo takes them, so that each view starts from the caches the one before left.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

using namespace std::chrono_literals;

class CompleteFramesTest : public MonacoEngineGLTest {
 protected:
  CompleteFramesTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .displayDensity = 2, .screenScale = 2.0f}) {}

  platform::RGBAImage frame() {
    render();
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // Frames, a pause apart as the demo draws them, until one reports complete.
  bool untilComplete() {
    for (int frame = 0; frame < 4 * kFrameLimit; ++frame) {
      render();
      if (renderer().lastFrame().complete()) {
        return true;
      }
      std::this_thread::sleep_for(40ms);
    }
    return false;
  }
};

TEST_F(CompleteFramesTest, FiveFramesAfterTheCompleteOneAreByteEqual) {
  struct View {
    double longitude;
    double latitude;
    float zoom;
    float angle;
    bool oneWays;
  };
  const View views[] = {
      {7.4246, 43.7384, 13.0f, 0.0f, false},
      {7.4215, 43.7365, 16.0f, 30.0f, false},
      {7.4215, 43.7365, 17.0f, 0.0f, true},
  };
  for (const View& view : views) {
    SCOPED_TRACE(view.zoom);
    if (view.oneWays) {
      VX_ShowOneWays(1);
      // Road tiles built without one-ways hold no arrow records: they are built again.
      renderer().clearRenderTileCaches(MapRenderer::kRoadCache);
    }
    VX_SetViewPosition(view.longitude, view.latitude, 0, 0);
    VX_SetZoom(view.zoom, 0, 0);
    VX_SetAngle(view.angle, 0, 0);
    ASSERT_TRUE(untilComplete());
    const platform::RGBAImage complete =
        gl->run([this] { return target.value().readPixels().value(); }).value();
    for (int after = 1; after <= 5; ++after) {
      // Time for whatever the engine's threads still had to do for this view.
      std::this_thread::sleep_for(100ms);
      const platform::RGBAImage next = frame();
      EXPECT_TRUE(renderer().lastFrame().complete());
      EXPECT_EQ(next.pixels, complete.pixels) << "frame " << after << " after the complete one";
    }
  }
}

}  // namespace
