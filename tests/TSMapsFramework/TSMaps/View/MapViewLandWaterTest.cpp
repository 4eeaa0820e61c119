// Land and water where they are on the kit's map view, single-sampled and multisampled, in
// the kit's day and night styles, read at the places of the land and water table. The kit
// draws with the bundle the application ships: the styles' built pictures and the world
// textures, whose land lies under the extract's own areas. Each test runs in a process of its
// own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"
#include "tests/shared/vxcc/render/LandAndWaterPlaces.h"

namespace {

using land_and_water::readGround;

class MapViewLandWaterTest : public MapViewFixture {
 protected:
  // Every row of the table on the map view settled over the row's place at its zoom, read
  // from the view's picture drawn with and without multisampling.
  void checkRows(const char* style) {
    // The ground is read without the names and icons over it.
    VXEngineState::instance().renderer->setLabelPasses(nullptr);
    auto& view = *mapView->vectorMapView();
    for (const LandAndWaterRow& row : kLandAndWaterRows) {
      mapView->setVisibleRegion({{row.latitude, row.longitude}, row.zoom});
      ASSERT_TRUE(settle()) << row.place << " at zoom " << row.zoom;
      const platform::Point point = mapView->pointForCoordinate({row.latitude, row.longitude});
      const auto colours =
          land_and_water::groundColoursOf(*VXEngineState::instance().currentStyle.load(), row.zoom);
      for (const bool multisampled : {true, false}) {
        view.setActiveAntiAlias(multisampled);
        const auto picture = mapView->lastRenderedFrame();
        ASSERT_NE(picture, nullptr);
        const std::string problem =
            readGround([&picture](int x, int y) { return picture->pixel(x, y); },
                       picture->pixelWidth(), picture->pixelHeight(), point.x * kScreenScale,
                       point.y * kScreenScale, colours, row.ground);
        EXPECT_EQ(problem, "") << style << (multisampled ? ", multisampled: " : ", single: ")
                               << row.place << " at zoom " << row.zoom << " reads no "
                               << (row.ground == Ground::Land ? "land" : "water");
      }
      view.setActiveAntiAlias(true);
    }
  }
};

TEST_F(MapViewLandWaterTest, TheDayStyleShowsLandAsLandAndWaterAsWater) {
  useBuiltStyleImages();
  ASSERT_NO_FATAL_FAILURE(showMapAt(monacoHarbour()));
  checkRows("day");
}

TEST_F(MapViewLandWaterTest, TheNightStyleShowsLandAsLandAndWaterAsWater) {
  useBuiltStyleImages();
  ASSERT_NO_FATAL_FAILURE(showMapAt(monacoHarbour()));
  ASSERT_TRUE(TSMapView::setMapStyle(*TSAPIUtils::mapViewStyleForName("night")));
  ASSERT_TRUE(settle());
  checkRows("night");
}

}  // namespace
