// The animation timer ticking while the GL thread draws the animations in Monaco frames, the
// host starts and stops pulses and adds and deletes arriving places, whose ends insert into
// the place layer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

constexpr double kLongitude = 7.4265;
constexpr double kLatitude = 43.7380;

class AnimationThreadsTest : public MonacoEngineGLTest {
 protected:
  AnimationThreadsTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .labels = false}) {}
};

VXCustomPOIInfo arriving(int32_t id, int32_t duration, const vec2<double>& centre) {
  VXCustomPOIInfo place;
  place.id = id;
  place.x = centre.x + (id % 11) * 8.0;
  place.y = centre.y + (id % 7) * 8.0;
  place.iconCode = 33;
  place.animationType = 1 + id % 2;
  place.animationDuration = duration;
  return place;
}

TEST_F(AnimationThreadsTest, TimerFramesPulsesAndPlacesRunTogether) {
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(17.0f, 0, 0);
  VX_SetCCPIcon(3);
  renderer().setCCPPositionGPS(kLongitude, kLatitude, 1.0f, 0);
  CustomPoiLayer& layer = *VXEngineState::instance().customPoiLayer;
  const vec2<double> centre = gpsToMercator(kLongitude, kLatitude);
  // A hundred arrivals that outlast the test: the timer ticks them all along.
  for (int32_t id = 1; id <= 100; ++id) {
    VXCustomPOIInfo place = arriving(id, 600'000, centre);
    layer.addCustomPOI(place);
  }
  ASSERT_EQ(renderer().animations().animationCount(), 100u);
  render();

  std::atomic<bool> stop{false};
  std::thread host([&] {
    VXCCPAnimationInfo pulse;
    pulse.animationType = 3;
    pulse.duration = 30;
    pulse.fadeOutTime = 30;
    pulse.span = 2.0f;
    pulse.color = {0.0f, 0.5f, 1.0f, 0.5f};
    for (int step = 0; !stop.load(); ++step) {
      pulse.continuous = step % 3 == 0;
      EXPECT_EQ(VX_SetCCPAnimation(pulse), 1);
      if (step % 2 == 0) {
        EXPECT_EQ(VX_StopCCPAnimation(), 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  std::thread places([&] {
    for (int32_t id = 1000; !stop.load(); ++id) {
      VXCustomPOIInfo place = arriving(id, 10, centre);
      layer.addCustomPOI(place);
      if (id % 3 == 0) {
        layer.deleteCustomPOI(id);
      }
      if (id % 5 == 0) {
        layer.deleteCustomPOI(id - 4);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int frame = 0; frame < 200; ++frame) {
    render();
  }
  stop.store(true);
  host.join();
  places.join();
  // The long arrivals still run; the short ones ended into the layer or were discarded.
  EXPECT_GE(renderer().animations().animationCount(), 100u);
  VXCustomPOIInfo copy;
  EXPECT_FALSE(layer.copyCustomPOI(1, copy));
}

}  // namespace
