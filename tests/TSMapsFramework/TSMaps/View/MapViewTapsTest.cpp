// Single taps on the map view in its window, made up as touches: a named place of the map,
// bare map, a tap below the zoom where taps reach places, the compass, and a lift that ends
// a pan. Each test runs in a process of its own (the kit starts once per process).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using Names = std::vector<std::string>;

class MapViewTapsTest : public MapViewFixture {
 protected:
  static constexpr float kPlaceZoom = 17.0f;

  // The map settled on a named place alone at kPlaceZoom, the delegate set and fingers
  // ready; answers the place.
  MapViewDataPlace showNamedPlace() {
    showMapAt(monacoHarbour());
    const std::optional<MapViewDataPlace> found = isolatedNamedPlace(kPlaceZoom);
    EXPECT_TRUE(found.has_value()) << "no named place alone at zoom 17";
    if (!found) {
      return {};
    }
    mapView->setVisibleRegion({found->location, kPlaceZoom});
    EXPECT_TRUE(settle());
    reports.regionChangeEndAnswered = false;
    reports.listenOnlyTo({"compass", "tap", "mapPOI", "customPOI", "cluster"});
    mapView->setDelegate(&reports);
    fingers = std::make_unique<platform::TouchSynthesizer>(*window);
    return *found;
  }

  static platform::Point screenPointOf(const POIRecord& poi) {
    platform::Point p;
    VX_MercatorToScreen(poi.x, poi.y, &p.x, &p.y);
    return p;
  }
  static bool clusterUnder(platform::Point p) {
    std::map<int, VXClusterPOIs> clusters;
    return VX_GetAllLayersClustersPOIs(p.x, p.y, &clusters, 16.0) == 1;
  }
  static bool placeUnder(platform::Point p) {
    VXMapPOIInfo place;
    return VX_GetPOI(p.x, p.y, &place) == 1;
  }
};

TEST_F(MapViewTapsTest, ANamedPlaceIsSelectedByNameAndBareMapReportsItsCoordinate) {
  const MapViewDataPlace place = showNamedPlace();
  ASSERT_FALSE(place.poi.name.empty());
  const platform::Point onPlace = screenPointOf(place.poi);
  ASSERT_FALSE(clusterUnder(onPlace)) << "the cluster query finds the place alone";
  VXMapPOIInfo answered;
  ASSERT_EQ(VX_GetPOI(onPlace.x, onPlace.y, &answered), 1);
  ASSERT_EQ(answered.mercatorX, place.poi.x);
  ASSERT_EQ(answered.mercatorY, place.poi.y);
  ASSERT_FALSE(answered.name.empty());

  fingers->tap(onPlace);
  ASSERT_EQ(reports.names(), Names{"mapPOI"});
  EXPECT_EQ(reports.reports[0].placeName, answered.name);

  // Bare map: the first point of a coarse grid where no place, cluster or shape lies.
  std::optional<platform::Point> bare;
  for (double y = 60; y < 460 && !bare; y += 20) {
    for (double x = 20; x < 300 && !bare; x += 20) {
      const platform::Point p{x, y};
      const platform::Location c = under(p);
      if (!placeUnder(p) && !clusterUnder(p) &&
          VX_GetObjectAtLocation(VXCoordinate{c.latitude, c.longitude}) == 0) {
        bare = p;
      }
    }
  }
  ASSERT_TRUE(bare.has_value());
  const platform::Location expected = under(*bare);
  reports.reports.clear();
  fingers->tap(*bare);
  ASSERT_EQ(reports.names(), Names{"tap"});
  EXPECT_NEAR(reports.reports[0].coordinate.latitude, expected.latitude, 1e-5);
  EXPECT_NEAR(reports.reports[0].coordinate.longitude, expected.longitude, 1e-5);
}

TEST_F(MapViewTapsTest, BelowTheTapZoomLimitATapOnlyReportsItsCoordinate) {
  const MapViewDataPlace place = showNamedPlace();
  ASSERT_FLOAT_EQ(mapView->settings()->annotationTapZoomLimit(), 12.0f);
  mapView->setVisibleRegion({place.location, 11.9f});
  ASSERT_TRUE(settle());
  const platform::Point onPlace = screenPointOf(place.poi);
  const platform::Location expected = under(onPlace);
  newApiLines();
  fingers->tap(onPlace);
  // The map's places are not even asked for.
  const std::string lines = newApiLines();
  EXPECT_EQ(lines.find("VX_GetAllLayersClustersPOIs"), std::string::npos);
  EXPECT_EQ(lines.find("VX_GetPOI "), std::string::npos);
  ASSERT_EQ(reports.names(), Names{"tap"});
  EXPECT_NEAR(reports.reports[0].coordinate.latitude, expected.latitude, 1e-5);
  EXPECT_NEAR(reports.reports[0].coordinate.longitude, expected.longitude, 1e-5);

  // At the limit the same tap asks for them.
  mapView->setVisibleRegion({place.location, 12.0f});
  ASSERT_TRUE(settle());
  newApiLines();
  fingers->tap(screenPointOf(place.poi));
  EXPECT_NE(newApiLines().find("VX_GetAllLayersClustersPOIs"), std::string::npos);
}

TEST_F(MapViewTapsTest, ATapOnTheCompassReachesOnlyTheCompassReport) {
  showNamedPlace();
  mapView->settings()->setShowCompass(true);
  ASSERT_TRUE(settle());
  float rect[4] = {0, 0, 0, 0};
  ASSERT_TRUE(VX_GetCompassRect(rect));
  ASSERT_GT(rect[2], 0.0f);
  ASSERT_GT(rect[3], 0.0f);
  const platform::Point inside{rect[0] + rect[2] / 2, rect[1] + rect[3] / 2};

  reports.compassAnswered = true;
  fingers->tap(inside);
  EXPECT_EQ(reports.names(), Names{"compass"});

  // A delegate that does not take the compass report gets the tap's coordinate instead.
  reports.compassAnswered = false;
  reports.reports.clear();
  fingers->tap(inside);
  EXPECT_EQ(reports.names(), Names{"tap"});
}

TEST_F(MapViewTapsTest, TheLiftEndingAPanIsNoTap) {
  const MapViewDataPlace place = showNamedPlace();
  const platform::Point onPlace = screenPointOf(place.poi);
  // The finger goes down on the place, pans, holds and lifts: one touch sequence.
  const TSCoordinateRegion before = mapView->visibleRegion();
  fingers->pan(onPlace, {onPlace.x + 60, onPlace.y + 40}, 6, 0.2, 1, 0.2);
  ASSERT_TRUE(settle());
  EXPECT_NE(mapView->visibleRegion().center.latitude, before.center.latitude)
      << "the map was panned";
  EXPECT_EQ(reports.names(), Names{});
}

}  // namespace
