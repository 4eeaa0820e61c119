// The host's thread switches the heat map and its filter while the GL thread draws frames and
// the tile worker updates the heat map: the switch waits for the next update, the legend font
// is handed over under its lock.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

class HeatMapThreadsTest : public MonacoEngineGLTest {};

TEST_F(HeatMapThreadsTest, SwitchingWhileFramesDrawIsSafe) {
  VX_SetViewPosition(7.4246, 43.7384, 0, 0);
  VX_SetZoom(15.0f, 0, 0);
  renderUntilComplete();
  std::atomic<bool> drawing{true};
  std::thread host([&drawing] {
    // Categories common in a city (shops, restaurants, cafés) and some that match nothing.
    const std::vector<std::vector<int>> filters{{}, {-1, 70000}, {197}, {69, 197, 313}};
    for (int i = 0; drawing.load(); ++i) {
      VX_HeatMapSwitch(i % 5 != 4, 1, filters[static_cast<std::size_t>(i) % filters.size()],
                       i % 3 == 0);
    }
  });
  for (int frame = 0; frame < 60; ++frame) {
    render();
  }
  drawing.store(false);
  host.join();
  VX_HeatMapSwitch(true, 1, {197}, true);
  renderUntilComplete();
  EXPECT_TRUE(renderer().driveHull().heatMapOn());
}

}  // namespace
