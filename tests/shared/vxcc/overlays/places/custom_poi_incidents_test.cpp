// Traffic-incident markers of the custom place layer: found at a point within a radius in
// points, by zoom, on the followed route and alone in their cluster layer; cleared; hostile
// points and radii.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kCentreX = 18024748.0;
constexpr double kCentreY = 11004862.0;

class CustomPoiIncidentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.viewportWidth = 512;
    view.viewportHeight = 512;
    view.centerX = kCentreX;
    view.centerY = kCentreY;
    view.applyZoom(15.5f);
    // Marker 1 at the centre, shown from zoom 12; marker 2 ten points east, from zoom 16;
    // marker 3 thirty points south, from zoom 10.
    put(1, 0.0, 0.0, 12);
    put(2, 10.0, 0.0, 16);
    put(3, 0.0, 30.0, 10);
  }
  void TearDown() override { CustomPoiLayer::release(layer); }

  // A marker `dx`, `dy` points from the centre.
  void put(int32_t id, double dx, double dy, int32_t minZoom) {
    VXTrafficIncidentInfo marker;
    marker.id = id;
    marker.x = kCentreX + dx / view.scale;
    marker.y = kCentreY + dy / view.scale;
    marker.minZoom = minZoom;
    marker.clusterLayer = 1;
    std::lock_guard lock(layer->incidentLock());
    layer->incidentMarkers()[static_cast<uint32_t>(id)] = marker;
  }
  // The id found around a point `dx`, `dy` points from the centre, 0 for none.
  int32_t find(double dx, double dy, bool visibleOnly, double radius, bool onRouteOnly = false) {
    VXTrafficIncidentInfo found;
    found.id = 0;
    return layer->getTrafficIncidentAt(view, nullptr, kCentreX + dx / view.scale,
                                       kCentreY + dy / view.scale, visibleOnly, found, radius,
                                       onRouteOnly, false)
               ? found.id
               : 0;
  }

  StyleCollection style;
  StyleCollectionSlot current{&style};
  VXViewState view;
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, &view, &current);
};

TEST_F(CustomPoiIncidentsTest, TheNearestMarkerWithinTheRadiusIsFound) {
  const struct {
    double dx, dy;
    bool visibleOnly;
    double radius;
    int32_t id;
  } cases[] = {
      {0.0, 0.0, false, 5.0, 1},       // on the marker
      {9.0, 0.0, false, 5.0, 2},       // nearer the second marker
      {9.0, 0.0, true, 5.0, 0},        // the second is not shown at zoom 15.5
      {9.0, 0.0, true, 10.0, 1},       // so the first, 9 points away, is
      {0.0, 24.0, false, 5.0, 0},      // nothing within 5 points
      {0.0, 24.0, false, 7.0, 3},      // the third lies 6 points away
      {0.0, 0.0, false, 0.0, 1},       // a zero radius still finds a marker right there
      {0.0, 0.0, false, -3.0, 1},      // as does a negative one: the radius is squared
      {0.0, 0.0, false, kNaN, 0},      // no radius at all
      {500.0, 500.0, false, kInf, 3},  // the nearest of all
      {500.0, 500.0, false, 1e30, 3},  // as with any radius reaching it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.dx, c.dy, c.visibleOnly, c.radius), c.id)
        << c.dx << " " << c.dy << " radius " << c.radius << " visible " << c.visibleOnly;
  }
}

TEST_F(CustomPoiIncidentsTest, HostilePointsFindNothingAndLeaveTheOutputAlone) {
  for (const double bad : {kNaN, kInf, -kInf}) {
    VXTrafficIncidentInfo found;
    found.id = 77;
    EXPECT_FALSE(layer->getTrafficIncidentAt(view, nullptr, bad, kCentreY, false, found, 1e30,
                                             false, false));
    EXPECT_FALSE(layer->getTrafficIncidentAt(view, nullptr, kCentreX, bad, false, found, 1e30,
                                             false, false));
    EXPECT_EQ(found.id, 77);
  }
}

TEST_F(CustomPoiIncidentsTest, OnTheRouteOnlyIncidentsOfTheRouteSetCount) {
  {
    std::lock_guard lock(layer->incidentLock());
    layer->routeIncidents().insert(3);
  }
  EXPECT_EQ(find(0.0, 0.0, false, 100.0, true), 3);
  EXPECT_EQ(find(0.0, 0.0, false, 100.0, false), 1);
  EXPECT_EQ(find(0.0, 0.0, false, 5.0, true), 0);
}

TEST_F(CustomPoiIncidentsTest, AClusteredMarkerIsPassedOverOnlyWhenClusterAwareAndVisible) {
  ClusterLayer clusters(layer, &current);
  {
    std::lock_guard lock(clusters.mutex());
    clusters.layers().emplace_back(1, 8, 1.0f);
  }
  // The incident layer's grid has published no place, so none stands alone.
  VXTrafficIncidentInfo found;
  EXPECT_FALSE(layer->getTrafficIncidentAt(view, &clusters, kCentreX, kCentreY, true, found, 5.0,
                                           false, true));
  EXPECT_TRUE(layer->getTrafficIncidentAt(view, &clusters, kCentreX, kCentreY, false, found, 5.0,
                                          false, true));
  EXPECT_TRUE(layer->getTrafficIncidentAt(view, &clusters, kCentreX, kCentreY, true, found, 5.0,
                                          false, false));
  EXPECT_EQ(found.id, 1);
}

TEST_F(CustomPoiIncidentsTest, ClearingDropsEveryMarkerAndTheZoomRangeIsStored) {
  layer->setIncidentZoomRange(true, 12);
  EXPECT_TRUE(layer->incidentMarkersEnabled());
  EXPECT_EQ(layer->incidentMinZoom(), 12);
  layer->clearIncidentMarkers();
  EXPECT_EQ(find(0.0, 0.0, false, 1e30), 0);
  layer->setIncidentZoomRange(false, 3);
  EXPECT_FALSE(layer->incidentMarkersEnabled());
  EXPECT_EQ(layer->incidentMinZoom(), 3);
}

}  // namespace
