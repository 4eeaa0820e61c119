// Land and water where they are, in the frames the map frames demo draws: the engine on
// Monaco at 640 x 960 pixels, screen scale 2, world textures and globe on, in the kit's day
// and night styles, read at the places of the land and water table.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "tests/shared/vxcc/interface/view/DemoFramesEngine.h"
#include "tests/shared/vxcc/render/LandAndWaterPlaces.h"

namespace {

using land_and_water::readGround;

// Places nearer the picture's edge than this are read from a view centred on them.
constexpr double kMargin = 40.0;

class LandAndWaterFramesTest : public DemoFramesEngineTest {
 protected:
  // Tiles built after the frame that reported the view complete may still change it: frames
  // until two in a row are alike.
  platform::RGBAImage settledFrame() {
    constexpr int kExtraFrames = 10;
    platform::RGBAImage last = frame();
    for (int extra = 0; extra < kExtraFrames; ++extra) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      render();
      platform::RGBAImage next = frame();
      if (next.pixels == last.pixels) {
        break;
      }
      last = std::move(next);
    }
    return last;
  }

  void switchStyle(const std::string& folder, const std::string& file) {
    const std::string path = std::string(YPK_BUILT_STYLES) + folder;
    EXPECT_EQ(
        gl->run([&] { return VX_SwitchStyle(path.c_str(), (path + file).c_str(), 1, 2); }).value(),
        1)
        << folder;
  }

  // The picture's pixel of a place in the view drawn last.
  static void pixelOf(const LandAndWaterRow& row, double& x, double& y) {
    VX_GPSToScreen(row.longitude, row.latitude, &x, &y);
    x *= kScreenScale;
    y *= kScreenScale;
  }

  // Every row of the table read in the current style: views centred on a row's place at its
  // zoom, kept for the next rows of that zoom whose places they show.
  void checkRows(const char* style) {
    float shownZoom = -1.0f;
    platform::RGBAImage picture;
    std::vector<LandAndWaterRow> rows(std::begin(kLandAndWaterRows), std::end(kLandAndWaterRows));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.zoom < b.zoom; });
    for (const LandAndWaterRow& row : rows) {
      double x = 0.0;
      double y = 0.0;
      pixelOf(row, x, y);
      if (row.zoom != shownZoom || x < kMargin || y < kMargin || x > kWidth - kMargin ||
          y > kHeight - kMargin) {
        VX_SetViewPosition(row.longitude, row.latitude, 0, 0);
        VX_SetZoom(row.zoom, 0, 0);
        renderUntilComplete();
        ASSERT_TRUE(renderer().lastFrame().complete()) << row.place << " at zoom " << row.zoom;
        picture = settledFrame();
        shownZoom = row.zoom;
        pixelOf(row, x, y);
      }
      const auto colours =
          land_and_water::groundColoursOf(*VXEngineState::instance().currentStyle.load(), row.zoom);
      const std::string problem =
          readGround([&picture](int px, int py) { return picture.pixel(px, py); }, picture.width,
                     picture.height, x, y, colours, row.ground);
      EXPECT_EQ(problem, "") << style << ": " << row.place << " at zoom " << row.zoom
                             << " reads no " << (row.ground == Ground::Land ? "land" : "water");
    }
  }
};

TEST_F(LandAndWaterFramesTest, TheDayStyleShowsLandAsLandAndWaterAsWater) {
  checkRows("day");
}

TEST_F(LandAndWaterFramesTest, TheNightStyleShowsLandAsLandAndWaterAsWater) {
  switchStyle("NightStyle/", "nightstyle.json");
  checkRows("night");
}

}  // namespace
