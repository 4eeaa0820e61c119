// The label passes of whole Monaco frames under other threads: places added and deleted,
// cluster taps and style switches while the frames lay out labels and the selector builds
// tiles. Run under ThreadSanitizer too; each test is a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

constexpr int kFrames = 200;
constexpr double kLongitude = 7.4246;
constexpr double kLatitude = 43.7384;

// Counts the frames and, per frame, the waits for the label jobs. GL thread only.
class JoinCounter : public FramePassObserver {
 public:
  void frameStarted() override {
    checkFrame();
    ++frames;
    joins = 0;
  }
  void passEnded(Pass pass) override { joins += pass == kJoinWait ? 1 : 0; }
  // The last frame has no successor to check it.
  void checkFrame() {
    if (frames > 0 && joins != 1) {
      ++framesNotJoinedOnce;
    }
  }

  int frames = 0;
  int joins = 0;
  int framesNotJoinedOnce = 0;
};

class LabelPassThreadsTest : public MonacoEngineGLTest {
 protected:
  LabelPassThreadsTest()
      : MonacoEngineGLTest(MonacoEngineOptions{.log = false, .worldTextures = false}) {}

  static std::string styleFolder(const char* style) {
    return std::string(YPK_BUILT_STYLES) + style + "/";
  }
};

TEST_F(LabelPassThreadsTest, FramesLayOutLabelsWhilePlacesTapsAndStylesChange) {
  VXStyleParameters bicycle;
  bicycle.styleId = 1;
  bicycle.styleFolder = styleFolder("BicycleStyle");
  bicycle.styleFileName = styleFolder("BicycleStyle") + "bicyclestyle.json";
  bicycle.styleDetailLevel = 1;
  bicycle.displayDensity = 1;
  bicycle.styleOption = 1;
  VX_ParseStyle(bicycle, false);
  gl->run([] { VX_LoadFastStyle(1); });
  ASSERT_TRUE(renderer().hasFastStyle());
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(17.0f, 0, 0);
  JoinCounter counter;
  gl->run([&] { renderer().setFramePassObserver(&counter); });

  VXEngineState& state = VXEngineState::instance();
  ASSERT_NE(state.customPoiLayer, nullptr);
  const vec2<double> centre = gpsToMercator(kLongitude, kLatitude);
  std::atomic<bool> stop{false};
  std::thread places([&] {
    for (int32_t id = 1; !stop.load(); ++id) {
      VXCustomPOIInfo place;
      place.id = id;
      place.x = centre.x + (id % 7) * 4.0;
      place.y = centre.y + (id % 5) * 4.0;
      place.iconCode = 33;
      place.clusterLayer = 7;
      place.labelText = id % 3 == 0 ? "Place" : "";
      state.customPoiLayer->addCustomPOI(place);
      if (id > 6) {
        state.customPoiLayer->deleteCustomPOI(id - 6);
      }
      std::this_thread::yield();
    }
  });
  std::thread taps([&] {
    std::map<int, VXClusterPOIs> clusters;
    while (!stop.load()) {
      VX_GetAllLayersClustersPOIs(kSide / 2.0, kSide / 2.0, &clusters, 40.0);
      std::this_thread::yield();
    }
  });
  std::atomic<int> fullSwitches{0};
  std::atomic<int> capHeightsLeft{0};
  std::thread switches([&] {
    const std::string day = styleFolder("DayStyle");
    const std::string bike = styleFolder("BicycleStyle");
    for (int step = 0; step < 8 && !stop.load(); ++step) {
      if (step % 4 == 3) {
        gl->run([&] {
          if (VX_SwitchStyle(day.c_str(), (day + "daystyle.json").c_str(), 1, 1) == 1) {
            ++fullSwitches;
            const auto& heights = state.labelCapHeights;
            capHeightsLeft += static_cast<int>(
                std::count_if(heights.begin(), heights.end(), [](auto h) { return h != 0; }));
          }
        });
      } else {
        gl->run([&] { VX_FastSwitchStyle((step % 2 == 0 ? bike : day).c_str()); });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  // The camera stays: the host moves it from the thread that taps. The selector builds the
  // view's tiles from the first frame, and again after each full switch emptied the caches.
  for (int frame = 0; frame < kFrames; ++frame) {
    render();
  }
  stop.store(true);
  places.join();
  taps.join();
  switches.join();
  gl->run([&] {
    renderer().setFramePassObserver(nullptr);
    counter.checkFrame();
  });

  EXPECT_EQ(counter.frames, kFrames);
  EXPECT_EQ(counter.framesNotJoinedOnce, 0);
  EXPECT_GT(fullSwitches.load(), 0);
  EXPECT_EQ(capHeightsLeft.load(), 0);
}

}  // namespace
