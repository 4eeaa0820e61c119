// The world's land and sea below the extract's zooms and around its box, in the frames the
// map frames demo draws (640 x 960 pixels, screen scale 2, world textures and globe on), in
// the kit's day and night styles: each place of the world rows of the land and water table
// read at the centre of a view centred on it.

#include <gtest/gtest.h>

#include <string>

#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "tests/shared/vxcc/interface/view/DemoFramesEngine.h"
#include "tests/shared/vxcc/render/LandAndWaterPlaces.h"

namespace {

class WorldLandFramesTest : public DemoFramesEngineTest {
 protected:
  // Far from the extract no map tile is visible: the view is drawn once none is missing and
  // the world textures it shows are read.
  void renderUntilDrawn() {
    for (int frame = 0; frame < kFrameLimit; ++frame) {
      render();
      const MapRenderer::FrameReport& report = renderer().lastFrame();
      if (report.missingTiles == 0 && !report.worldTexturesLoading) {
        return;
      }
    }
    ADD_FAILURE() << "the view was not drawn in " << kFrameLimit << " frames";
  }

  void checkRows(const char* style) {
    for (const LandAndWaterRow& row : kWorldLandAndWaterRows) {
      VX_SetViewPosition(row.longitude, row.latitude, 0, 0);
      VX_SetZoom(row.zoom, 0, 0);
      renderUntilDrawn();
      const platform::RGBAImage picture = frame();
      // Far from the extract the ground is the world textures' or the globe's, whose texels
      // hold the style's colours in 16 bits; near it, the extract's own sea may lie there.
      const auto exact =
          land_and_water::groundColoursOf(*VXEngineState::instance().currentStyle.load(), row.zoom);
      auto texels = exact;
      texels.water = land_and_water::asSixteenBitTexel(exact.water);
      texels.land.push_back(land_and_water::asSixteenBitTexel(exact.land.front()));
      const auto read = [&](const land_and_water::GroundColours& colours) {
        return land_and_water::readGround([&picture](int x, int y) { return picture.pixel(x, y); },
                                          picture.width, picture.height, kWidth / 2.0,
                                          kHeight / 2.0, colours, row.ground);
      };
      std::string problem = read(texels);
      if (!problem.empty() && read(exact).empty()) {
        problem.clear();
      }
      EXPECT_EQ(problem, "") << style << ": " << row.place << " at zoom " << row.zoom
                             << " reads no " << (row.ground == Ground::Land ? "land" : "water");
    }
  }
};

TEST_F(WorldLandFramesTest, TheDayStyleShowsTheWorldsLandAndSea) {
  checkRows("day");
}

TEST_F(WorldLandFramesTest, TheNightStyleShowsTheWorldsLandAndSea) {
  const std::string path = std::string(YPK_BUILT_STYLES) + "NightStyle/";
  ASSERT_EQ(gl->run([&] {
                return VX_SwitchStyle(path.c_str(), (path + "nightstyle.json").c_str(), 1, 2);
              }).value(),
            1);
  checkRows("night");
}

}  // namespace
