// The reachable area and the heat map asked for through the map view over Monaco: the engine
// calls with the converted values, what waits in the saved state while the view is off
// screen and is asked for again when it returns, the questions answered while no area has
// been computed, and the heat map of the data's most frequent place category over the frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "platform/image/PNGReader.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"
#include "tests/shared/vxcc/interface/overlays/HeatMapLegendRects.h"

namespace {

constexpr uint8_t kAllComponents = 255;

std::shared_ptr<TSDriveHullSettings> harbourSettings() {
  auto settings = TSDriveHullSettings::driveHullSettings();
  settings->setCenterLocation({43.7384, 7.4246});
  settings->setRange(600);
  settings->setUnit(1);
  settings->setConnectionMode(0);
  settings->setTransportMode(1);
  return settings;
}

class DriveHullHeatMapTest : public MapViewFixture {
 protected:
  TSVectorMapView& vectorView() { return *mapView->vectorMapView(); }
  static DriveHullOverlay& heatMapOverlay() {
    return VXEngineState::instance().renderer->driveHull();
  }

  // The engine line of the request, with the kit's values converted: transport 1 and unit 1
  // stay, connection mode 0 is the engine's route system 0.
  static std::string requestLine(int transport, int unit, int routeSystem) {
    return "\tVX_SetDriveHull " + std::to_string(transport) + " " + std::to_string(unit) + " " +
           std::to_string(routeSystem) + "\n";
  }

  // The category with the most places in the version's place tiles, and the place of it with
  // the most others within half a zoom-15 view: where the heat map shows most.
  struct Pick {
    int category = -1;
    vec2<double> place{};
  };
  Pick mostFrequentCategory() {
    std::map<uint16_t, std::vector<vec2<int32_t>>> places;
    MapAccess* access = MapAccess::getInstance();
    for (const auto& entry :
         std::filesystem::directory_iterator(cachesPath() / "v1" / kVersion / "cache")) {
      if (entry.path().extension() != ".spt") {
        continue;
      }
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      if (const auto tile = access->getPOITile(0, id, kAllComponents, 0)) {
        for (const POIRecord& place : tile->pois) {
          places[place.category].push_back({place.x, place.y});
        }
      }
    }
    Pick pick;
    std::size_t most = 0;
    for (const auto& [code, list] : places) {
      if (list.size() > most) {
        most = list.size();
        pick.category = code;
      }
    }
    if (pick.category < 0) {
      return pick;
    }
    const auto& list = places.at(static_cast<uint16_t>(pick.category));
    std::size_t bestCount = 0;
    for (const auto& a : list) {
      std::size_t near = 0;
      for (const auto& b : list) {
        near += std::abs(a.x - b.x) < 800 && std::abs(a.y - b.y) < 800 ? 1 : 0;
      }
      if (near > bestCount) {
        bestCount = near;
        pick.place = mercatorToGPS(a.x, a.y);
      }
    }
    return pick;
  }

  // The map view on screen at zoom 15 over the densest place of the most frequent category,
  // settled.
  void showDensestPlace(Pick& pick) {
    ASSERT_NO_FATAL_FAILURE(startKit());
    pick = mostFrequentCategory();
    ASSERT_GE(pick.category, 0);
    ASSERT_NO_FATAL_FAILURE(makeWindowAndMapView());
    window->addSubview(mapView);
    mapView->setVisibleRegion({{pick.place.y, pick.place.x}, 15.0f});
    ASSERT_TRUE(settle());
  }

  // Pixels of two screenshots farther apart than `tolerance` in some channel.
  static int differingPixels(const platform::Bitmap& a, const platform::Bitmap& b,
                             int tolerance = 2) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const auto p = a.pixel(x, y);
        const auto q = b.pixel(x, y);
        for (std::size_t c = 0; c < 3; ++c) {
          if (std::abs(p[c] - q[c]) > tolerance) {
            ++differing;
            break;
          }
        }
      }
    }
    return differing;
  }
};

TEST_F(DriveHullHeatMapTest, TheAreaIsAskedForOnScreenAgainAfterAStartAndClearedForGood) {
  ASSERT_NO_FATAL_FAILURE(showMapAt(monacoHarbour()));
  newApiLines();
  const auto settings = harbourSettings();
  mapView->displayDriveHullWithSettings(settings);
  std::string lines = newApiLines();
  const std::size_t switched = lines.find("\tVX_DriveHullSwitch 1\n");
  const std::size_t centre = lines.find("\tVX_GPSToMercator 7.4246 43.7384 ");
  const std::size_t request = lines.find(requestLine(1, 1, 0));
  ASSERT_NE(switched, std::string::npos) << lines;
  ASSERT_NE(centre, std::string::npos) << lines;
  ASSERT_NE(request, std::string::npos) << lines;
  EXPECT_LT(switched, centre);
  EXPECT_LT(centre, request);
  EXPECT_NE(kitLog().find("Display drivehull with transport mode:1 unit: 1 connection mode: 0 "
                          "center location: (43.738400,7.424600)"),
            std::string::npos);
  EXPECT_EQ(vectorView().currentCache()->driveHullSettingsCache(), settings);

  // No area has been computed: both questions answer NO, wherever they ask.
  EXPECT_FALSE(mapView->isCoordinateInsideDriveHullPolygon({43.7384, 7.4246}));
  const auto box = TSBoundingBox::boundingBoxWithTopLeftCoordinate({43.75, 7.40}, {43.72, 7.44});
  EXPECT_FALSE(mapView->isDriveHullDisplayedInBoundingBox(*box));
  lines = newApiLines();
  EXPECT_EQ(countOf(lines, "\tVX_GetPointToDriveHullPosition "), 1u);
  EXPECT_EQ(countOf(lines, "\tVX_GetDriveHullBoundingBox\n"), 1u);

  // A stop and start asks for the area again.
  mapView->removeFromSuperview();
  newApiLines();
  window->addSubview(mapView);
  lines = newApiLines();
  EXPECT_EQ(countOf(lines, "\tVX_DriveHullSwitch 1\n"), 1u);
  EXPECT_EQ(countOf(lines, requestLine(1, 1, 0)), 1u);

  // Cleared, the next start switches the overlay off instead.
  mapView->clearDriveHullDisplay();
  EXPECT_EQ(countOf(newApiLines(), "\tVX_DriveHullSwitch 0\n"), 1u);
  EXPECT_EQ(vectorView().currentCache()->driveHullSettingsCache(), nullptr);
  mapView->removeFromSuperview();
  newApiLines();
  window->addSubview(mapView);
  lines = newApiLines();
  EXPECT_EQ(countOf(lines, "\tVX_DriveHullSwitch 0\n"), 1u);
  EXPECT_EQ(lines.find("VX_SetDriveHull"), std::string::npos);
}

TEST_F(DriveHullHeatMapTest, OffScreenTheRequestOnlyWaitsInTheSavedState) {
  ASSERT_NO_FATAL_FAILURE(startKit());
  ASSERT_NO_FATAL_FAILURE(makeWindowAndMapView());
  newApiLines();
  const auto settings = harbourSettings();
  mapView->displayDriveHullWithSettings(settings);
  EXPECT_EQ(vectorView().currentCache()->driveHullSettingsCache(), settings);
  mapView->clearDriveHullDisplay();
  EXPECT_EQ(vectorView().currentCache()->driveHullSettingsCache(), nullptr);
  mapView->displayDriveHullWithSettings(settings);
  EXPECT_EQ(newApiLines().find("VX_DriveHull"), std::string::npos);
  EXPECT_EQ(apiLog().find("VX_SetDriveHull"), std::string::npos);

  window->addSubview(mapView);
  EXPECT_EQ(countOf(newApiLines(), requestLine(1, 1, 0)), 1u);
}

// Requests no engine can compute, through the kit's conversion tables: nothing breaks and
// nothing is shown.
TEST_F(DriveHullHeatMapTest, RequestsTheEngineRefusesAreAnsweredWithoutHarm) {
  ASSERT_NO_FATAL_FAILURE(showMapAt(monacoHarbour()));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    platform::Location centre;
    int range;
    int unit;
    std::vector<float> wattHour;
    int mode;
  };
  const Case cases[] = {
      {"NaN centre", {nan, nan}, 600, 0, {}, 1},
      {"no range", {43.7384, 7.4246}, 0, 0, {}, 1},
      {"largest range", {43.7384, 7.4246}, std::numeric_limits<int>::max(), 1, {}, 1},
      {"negative range", {43.7384, 7.4246}, -1, 1, {}, 1},
      {"energy with 30 figures", {43.7384, 7.4246}, 600, 2, std::vector<float>(30, 1.0f), 1},
      {"energy without figures", {43.7384, 7.4246}, 600, 2, {}, 1},
      {"modes below the tables", {43.7384, 7.4246}, 600, 1, {}, -1},
      {"modes above the tables", {43.7384, 7.4246}, 600, 1, {}, 99},
  };
  for (const Case& request : cases) {
    SCOPED_TRACE(request.name);
    auto settings = harbourSettings();
    settings->setCenterLocation(request.centre);
    settings->setRange(request.range);
    settings->setUnit(request.unit);
    settings->setWattHour(request.wattHour);
    settings->setTransportMode(request.mode);
    settings->setConnectionMode(request.mode);
    newApiLines();
    mapView->displayDriveHullWithSettings(settings);
    const std::string lines = newApiLines();
    EXPECT_NE(lines.find("\tVX_SetDriveHull "), std::string::npos);
    EXPECT_FALSE(mapView->isCoordinateInsideDriveHullPolygon(request.centre));
  }
  // The unknown modes fall back to the tables' own values.
  EXPECT_NE(apiLog().find(requestLine(2, 1, 2)), std::string::npos);
  mapView->clearDriveHullDisplay();

  for (const std::vector<int>& categories :
       {std::vector<int>(100000, 1), std::vector<int>{}, std::vector<int>{-1, 70000}}) {
    newApiLines();
    mapView->showHeatMapWithPOIType(categories);
    EXPECT_EQ(countOf(newApiLines(), "\tVX_HeatMapSwitch 1 1 filter.size=" +
                                         std::to_string(categories.size()) + "\n"),
              1u);
    EXPECT_TRUE(settle());
  }
  mapView->clearHeatMap();
}

TEST_F(DriveHullHeatMapTest, TheHeatMapSwitchesReachTheEngineAndClearingLeavesThePlainFrame) {
  Pick pick;
  ASSERT_NO_FATAL_FAILURE(showDensestPlace(pick));
  const platform::Bitmap plain = screenshot();

  newApiLines();
  mapView->showHeatMapWithPOIType({pick.category});
  EXPECT_EQ(countOf(newApiLines(), "\tVX_HeatMapSwitch 1 1 filter.size=1\n"), 1u);
  ASSERT_TRUE(settle());
  mapView->clearHeatMap();
  EXPECT_EQ(countOf(newApiLines(), "\tVX_HeatMapSwitch 0 1 filter.size=0\n"), 1u);
  ASSERT_TRUE(settle());
  EXPECT_EQ(differingPixels(screenshot(), plain, 0), 0);
}

TEST_F(DriveHullHeatMapTest, TheHeatMapOfTheMostFrequentCategoryShowsOverItsPlaces) {
  // The legend draws the style's bar picture.
  useBuiltStyleImages();
  Pick pick;
  ASSERT_NO_FATAL_FAILURE(showDensestPlace(pick));
  const platform::Bitmap plain = screenshot();

  newApiLines();
  mapView->showHeatMapWithPOIType({pick.category});
  EXPECT_EQ(countOf(newApiLines(), "\tVX_HeatMapSwitch 1 1 filter.size=1\n"), 1u);
  // Reading the place tiles and building the grid take longer than the quiet time that counts
  // as settled, and ask for no frames meanwhile: wait for the built grid, whose legend value
  // is set just before it asks for the frame that shows it.
  ASSERT_TRUE(pumpUntil([] { return heatMapOverlay().legendValue() > 0.0f; }));
  ASSERT_TRUE(settle());
  const platform::Bitmap heat = screenshot();
  // The heat colours over the densest place.
  const platform::Point place = mapView->pointForCoordinate({pick.place.y, pick.place.x});
  const int px = static_cast<int>(place.x * kScreenScale);
  const int py = static_cast<int>(place.y * kScreenScale);
  const auto over = heat.pixel(px, py);
  const auto under = plain.pixel(px, py);
  EXPECT_GT(
      std::abs(over[0] - under[0]) + std::abs(over[1] - under[1]) + std::abs(over[2] - under[2]),
      20);
  // The legend's bar at its place in the frame shows its picture upright, band by band.
  const HeatMapLegendRects legend = heatMapLegendRects(heat.width(), heat.height());
  const auto barImage =
      platform::readPNGFile(std::filesystem::path(YPK_BUILT_STYLES) / "DayStyle/heatmap_legend");
  ASSERT_TRUE(barImage.ok());
  const platform::RGBAImage& bar = barImage.value();
  const int midX = (legend.barLeft + legend.barRight) / 2;
  for (const float share : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
    const int y = legend.barBottom - static_cast<int>(share * (legend.barBottom - legend.barTop));
    const auto expected =
        bar.pixel(bar.width / 2, static_cast<int>((1.0f - share) * static_cast<float>(bar.height)));
    const auto shown = heat.pixel(midX, y);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(shown[c], expected[c], 8) << "bar at " << share << ", channel " << c;
    }
  }
  EXPECT_GT(differingPixels(heat, plain), 1000);

  newApiLines();
  mapView->clearHeatMap();
  EXPECT_EQ(countOf(newApiLines(), "\tVX_HeatMapSwitch 0 1 filter.size=0\n"), 1u);
  ASSERT_TRUE(settle());
  EXPECT_EQ(differingPixels(screenshot(), plain, 0), 0);
}

}  // namespace
