/*
 * Covers ClusterGrid's label pass. Candidates go in through addCandidate, cluster then groups
 * those whose boxes share a cell of a raster laid over the view at a given scale, and publish
 * writes per-category marker lists. The queries isSingle, isRepresentative, findCluster and
 * clustersAt read the last clustering. A grid keeps its clusters and a reference scale between
 * passes. That is why the fixture's grid carries state from one pass to the next, while cases that
 * need a clean start build a fresh grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "shared/vxcc/overlays/clusters/ClusterGrid.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Screen scale 1 gives boxes of 12, 14 and 16 points; 300 base cells over a view of
// 1000 points make cells of 3.33 points.
constexpr uint32_t kBaseCells = 300;
// The view is a square of 1000 units at scale 1, centred on (5000, 5000).
constexpr double kViewPoints = 1000.0;
constexpr double kCentre = 5000.0;
constexpr int32_t kCafe = 5;  // a map place category
constexpr int32_t kKiosk = 7;

// The defaults make a cafe-type map place with no id.
struct Place {
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = ClusterItem::kMapPlace;
  int32_t type = kCafe;
  std::string name;
  int32_t id = 0;
};

// A map place; unnamed places get a name of their own, so they are no duplicates.
Place place(int32_t x, int32_t y, int32_t type = kCafe, std::string name = "") {
  // For example place(5030, 5000) is named "5030,5000". This keeps the equal-name rule from
  // merging unnamed places.
  if (name.empty()) {
    name = std::to_string(x) + "," + std::to_string(y);
  }
  return {x, y, ClusterItem::kMapPlace, type, std::move(name), 0};
}

// A custom place has no name and an id of its own; its type defaults to 1.
Place custom(int32_t x, int32_t y, int32_t id, int32_t type = 1) {
  return {x, y, ClusterItem::kCustomPlace, type, "", id};
}

// The view around the centre at a map scale, turned by a bearing.
ClusterGrid::Corners viewCorners(double scale, double bearingDegrees = 0.0) {
  // The half side shrinks as the scale grows: scale 1.25 gives 500 / 1.25 = 400 units.
  const double half = kViewPoints / 2 / scale;
  const double angle = bearingDegrees * std::numbers::pi / 180.0;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double local[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  ClusterGrid::Corners corners;
  for (size_t i = 0; i < corners.size(); ++i) {
    // Each square corner is turned by the bearing about the centre.
    corners[i] = {kCentre + c * local[i][0] - s * local[i][1],
                  kCentre + s * local[i][0] + c * local[i][1]};
  }
  return corners;
}

using Markers = std::vector<std::vector<IconRecord>>;

// Sums the markers over all category lists.
size_t markerCount(const Markers& markers) {
  size_t count = 0;
  for (const auto& list : markers) {
    count += list.size();
  }
  return count;
}

class ClusterGridTest : public ::testing::Test {
 protected:
  void feed(ClusterGrid& target, const std::vector<Place>& places) {
    for (const Place& place : places) {
      // The id goes back as the caller's value, as the custom place layer passes it.
      target.addCandidate(place.x, place.y, place.kind, place.id, place.type, place.name, place.id,
                          0, 0);
    }
  }

  // One label pass over the places; answers the published markers by category.
  Markers pass(const std::vector<Place>& places, double scale = 1.0, double bearing = 0.0) {
    // Feeds the fixture's grid, so clusters and the reference scale from earlier passes carry
    // over. The zoom tests depend on this.
    feed(grid, places);
    grid.cluster(viewCorners(scale, bearing), bearing, scale, kCentre, kCentre, false);
    // Lists are indexed by type, so markers[kCafe] holds category 5.
    Markers markers(1024);
    grid.publish(markers);
    return markers;
  }

  ClusterGrid grid{0, kBaseCells, 1.0f};
};

// The places lie 30 units apart: no shared cell, two singles and no cluster.
TEST_F(ClusterGridTest, PlacesWhoseBoxesShareACellMergeAtTheMeanOfTheirGridPositions) {
  Markers markers = pass({place(5000, 5000), place(5030, 5000)});
  EXPECT_EQ(markers[kCafe].size(), 2u);
  EXPECT_EQ(markers[kCafe][0], (IconRecord{5000, 5000, kCafe, 0, 0, false}));
  EXPECT_TRUE(grid.isSingle(5000, 5000));
  EXPECT_TRUE(grid.isSingle(5030, 5000));
  EXPECT_TRUE(grid.clusters().empty());

  grid.clear();
  // These two lie about 11 units apart and merge.
  markers = pass({place(5010, 5004, kKiosk), place(5000, 5000)});
  ASSERT_EQ(grid.clusters().size(), 1u);
  const GridCluster& cluster = *grid.clusters()[0];
  // The raster starts a whole cell before the view's first corner.
  const double cell = kViewPoints / kBaseCells;
  // The cell is 1000 / 300 = 3.33 units. (4500 / 3.33) - 1 = 1349 cells gives a left edge of
  // 4496.67. The mean x of 5005 then lies at 508.33, and the mean y of 5002 at 505.33.
  const double left = cell * std::trunc((kCentre - kViewPoints / 2) / cell - 1);
  EXPECT_NEAR(cluster.gridX, 5005.0 - left, 1e-6);
  EXPECT_NEAR(cluster.gridY, 5002.0 - left, 1e-6);
  // The marker stands at the leader (the smaller type) with the representative's type.
  ASSERT_EQ(markerCount(markers), 1u);
  // A members value of 1 counts the one other visible member; three visible members publish 2.
  EXPECT_EQ(markers[kCafe][0], (IconRecord{5000, 5000, kCafe, 1, 0, false}));
  EXPECT_FALSE(grid.isSingle(5000, 5000));
  EXPECT_TRUE(grid.isRepresentative(5000, 5000, 0, 0, kCafe));
  EXPECT_FALSE(grid.isRepresentative(5010, 5004, 0, 0, kKiosk));
  // The lookup finds the kiosk only under its own type; given kCafe it misses.
  EXPECT_EQ(grid.findCluster(5010, 5004, 0, 0, kKiosk), &cluster);
  EXPECT_EQ(grid.findCluster(5010, 5004, 0, 0, kCafe), nullptr);
}

// At scale 1.1 the cluster survives only because the reference scale stays 1.0.
TEST_F(ClusterGridTest, ZoomingInALittleKeepsClustersAndMoreRebuildsThem) {
  // 12 points apart: one cluster at scale 1, two singles when placed afresh at 1.1 or 1.25.
  const std::vector<Place> pair = {place(5000, 5000), place(5012, 5000)};
  pass(pair, 1.0);
  ASSERT_EQ(grid.clusters().size(), 1u);
  EXPECT_DOUBLE_EQ(grid.referenceScale(), 1.0);

  pass(pair, 1.1);
  EXPECT_EQ(grid.clusters().size(), 1u);
  EXPECT_DOUBLE_EQ(grid.referenceScale(), 1.0);
  for (const double scale : {1.1, 1.25}) {
    // Fresh grids prove the pair would split at both scales. So keeping the cluster at 1.1 comes
    // from the stored reference, not from the geometry.
    ClusterGrid fresh{0, kBaseCells, 1.0f};
    feed(fresh, pair);
    fresh.cluster(viewCorners(scale), 0.0, scale, kCentre, kCentre, false);
    fresh.publish({});
    ASSERT_TRUE(fresh.clusters().empty()) << "the pair must fall apart when placed afresh";
  }

  pass(pair, 1.25);
  EXPECT_TRUE(grid.clusters().empty());
  EXPECT_TRUE(grid.isSingle(5012, 5000));
  EXPECT_DOUBLE_EQ(grid.referenceScale(), 1.25);
}

// Zooming out keeps the clusters, and a step as large as 1.25 also moves the reference scale down
// to it.
TEST_F(ClusterGridTest, ZoomingOutNeverRebuildsButMovesTheReferenceScale) {
  const std::vector<Place> pair = {place(5000, 5000), place(5012, 5000)};
  pass(pair, 1.0);
  ASSERT_EQ(grid.clusters().size(), 1u);
  pass(pair, 1.0 / 1.1);
  EXPECT_EQ(grid.clusters().size(), 1u);
  EXPECT_DOUBLE_EQ(grid.referenceScale(), 1.0);
  pass(pair, 1.0 / 1.25);
  EXPECT_EQ(grid.clusters().size(), 1u);
  // 1 / 1.25 = 0.8 becomes the new reference.
  EXPECT_DOUBLE_EQ(grid.referenceScale(), 0.8);
  // Back at 1.0 is a zoom in by 1.25 from the new reference: rebuilt.
  pass(pair, 1.0);
  EXPECT_DOUBLE_EQ(grid.referenceScale(), 1.0);
}

// Each neighbour is 11 units away, but the outer pair is 22 apart. Only the middle place ties them
// together.
TEST_F(ClusterGridTest, AClusterWhoseMemberLeftIsDissolvedAndItsMembersPlacedAgain) {
  // The middle place links the two outer ones, which alone stand apart.
  pass({place(5000, 5000), place(5011, 5000), place(5022, 5000)});
  ASSERT_EQ(grid.clusters().size(), 1u);
  EXPECT_EQ(grid.clusters()[0]->members.size(), 3u);

  // Without the middle place the old cluster dissolves, and both remaining places are placed again
  // as singles.
  const Markers markers = pass({place(5000, 5000), place(5022, 5000)});
  EXPECT_TRUE(grid.clusters().empty());
  EXPECT_TRUE(grid.isSingle(5000, 5000));
  EXPECT_TRUE(grid.isSingle(5022, 5000));
  EXPECT_EQ(markers[kCafe].size(), 2u);
}

TEST_F(ClusterGridTest, DuplicatesCountOnceInTheirCluster) {
  struct Case {
    const char* what;
    std::vector<Place> places;
    size_t markers;        // of map places, across all categories
    uint16_t members;      // of the first marker
    bool custom;           // of the first marker
    int32_t visibleCount;  // of the cluster kept, 0 for none
  };
  // In every case here custom places add no marker. A cluster led by a custom place publishes
  // none.
  const Case cases[] = {
      {"a map place under a custom place is hidden",
       {place(5000, 5000), custom(5001, 5000, 9)},
       0,
       0,
       false,
       0},
      {"a map place two units away is not",
       {place(5000, 5000), custom(5002, 5000, 9)},
       0,
       0,
       false,
       2},
      {"equal names of one type count once",
       {place(5000, 5000, kCafe, "Bar"), place(5005, 5000, kCafe, "Bar")},
       1,
       0,
       false,
       0},
      {"type code 303 keeps equal names",
       {place(5000, 5000, 300, "Bar"), place(5005, 5000, 300, "Bar")},
       1,
       1,
       false,
       2},
      {"other names stay",
       {place(5000, 5000, kCafe, "Bar"), place(5005, 5000, kCafe, "Pub")},
       1,
       1,
       false,
       2},
      {"three visible members publish count 2",
       {place(5000, 5000), place(5005, 5000, kKiosk), place(5003, 5003, kKiosk)},
       1,
       2,
       false,
       3},
      {"a custom member is told when a map place represents",
       {place(5000, 5000, 0), custom(5004, 5000, 9, 3)},
       1,
       1,
       true,
       2},
      {"a custom place of a lower type represents: no marker",
       {place(5000, 5000), custom(5004, 5000, 9, 2)},
       0,
       0,
       false,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh grid per case keeps one case's reference scale and clusters from touching the next.
    ClusterGrid fresh{0, kBaseCells, 1.0f};
    feed(fresh, c.places);
    fresh.cluster(viewCorners(1.0), 0.0, 1.0, kCentre, kCentre, false);
    Markers markers(1024);
    fresh.publish(markers);
    ASSERT_EQ(markerCount(markers), c.markers);
    // Checks the first non-empty list, which is the lowest type that has a marker.
    for (const auto& list : markers) {
      if (!list.empty()) {
        EXPECT_EQ(list[0].members, c.members);
        EXPECT_EQ(list[0].custom, c.custom);
        break;
      }
    }
    // Collapsed duplicates leave one visible member, and no cluster is kept.
    ASSERT_EQ(fresh.clusters().size(), c.visibleCount > 0 ? 1u : 0u);
    if (c.visibleCount > 0) {
      EXPECT_EQ(fresh.clusters()[0]->visibleCount(), c.visibleCount);
    }
  }
}

TEST_F(ClusterGridTest, AHiddenMapPlaceUnderACustomPlaceStaysOffTheMap) {
  pass({place(5000, 5000), custom(5000, 5001, 9)});
  // The map place one unit below the custom place is hidden, so it is not a single.
  EXPECT_TRUE(grid.isSingle(5000, 5001));
  EXPECT_FALSE(grid.isSingle(5000, 5000));
}

TEST_F(ClusterGridTest, TheTapFindsTheNearestClusterWithinTheRadius) {
  pass({place(5000, 5000, kCafe, "Bar"), place(5006, 5000, kKiosk, "Pub"), custom(5003, 5004, 9, 2),
        place(6000, 6000), place(6004, 6000, kKiosk)});
  // Two clusters form: three places near (5003, 5004) and two near (6000, 6000).
  ASSERT_EQ(grid.clusters().size(), 2u);
  const GridCluster& near = *grid.clusters()[0];
  ASSERT_EQ(near.worldX, 5003);  // the custom place leads: type 2 is below 8 and 10
  ASSERT_EQ(near.worldY, 5004);

  struct Case {
    double x, y, radius;
    bool hit;
  };
  // The nearest cluster centre lies 5 units from the tap at (5006, 5008).
  const Case cases[] = {{5006, 5008, 5.0, true},
                        {5006, 5008, 4.999, false},
                        {5006, 5008, -5.0, false},
                        {5006, 5008, NAN, false},
                        {NAN, 5008, 50.0, false}};
  for (const Case& c : cases) {
    std::vector<ClusterHit> customHits;
    std::vector<ClusterHit> mapHits;
    bool leaderIsCustom = false;
    int32_t leaderIndex = -1;
    EXPECT_EQ(grid.clustersAt(c.x, c.y, c.radius, customHits, mapHits, leaderIsCustom, leaderIndex),
              c.hit)
        << c.radius;
    if (!c.hit) {
      continue;
    }
    // Hits are split by kind. Map hits come in the order Bar (cafe), then kiosk.
    ASSERT_EQ(customHits.size(), 1u);
    EXPECT_EQ(customHits[0].extra, 9);
    EXPECT_EQ(customHits[0].type, 2);
    ASSERT_EQ(mapHits.size(), 2u);
    EXPECT_EQ(mapHits[0].name, "Bar");
    EXPECT_EQ(mapHits[0].type, kCafe);
    EXPECT_EQ(mapHits[1].type, kKiosk);
    EXPECT_TRUE(leaderIsCustom);
    EXPECT_EQ(leaderIndex, 0);
  }

  // Hits append to what the lists held; the leader's index counts those.
  std::vector<ClusterHit> customHits(1);
  std::vector<ClusterHit> mapHits(3);
  bool leaderIsCustom = true;
  int32_t leaderIndex = -1;
  ASSERT_TRUE(grid.clustersAt(6000, 6000, 1.0, customHits, mapHits, leaderIsCustom, leaderIndex));
  EXPECT_EQ(mapHits.size(), 5u);
  EXPECT_FALSE(leaderIsCustom);
  EXPECT_EQ(leaderIndex, 3);
}

TEST_F(ClusterGridTest, ALayerWithoutOutputPublishesNoMarkersButAnswersQueries) {
  // Published into an empty list set, this layer's clustering still answers the queries.
  ClusterGrid layer{7, kBaseCells, 1.0f};
  feed(layer,
       {custom(5000, 5000, 1), custom(5005, 5000, 2, 0), custom(5100, 5000, 3), place(5200, 5000)});
  layer.cluster(viewCorners(1.0), 0.0, 1.0, kCentre, kCentre, false);
  layer.publish({});
  EXPECT_TRUE(layer.isSingle(5100, 5000));
  EXPECT_TRUE(layer.isSingle(5200, 5000));
  // The lower type represents the cluster.
  EXPECT_TRUE(layer.isRepresentative(5005, 5000, 1, 2, 0));
  // The type-1 custom place loses to the type-0 one but still finds its cluster.
  EXPECT_FALSE(layer.isRepresentative(5000, 5000, 1, 1, 1));
  EXPECT_NE(layer.findCluster(5000, 5000, 1, 1, 1), nullptr);
}

TEST_F(ClusterGridTest, ClustersFormTheSameWayInATurnedView) {
  for (const double bearing : {0.0, 30.0, 90.0, -135.0}) {
    SCOPED_TRACE(bearing);
    ClusterGrid turned{0, kBaseCells, 1.0f};
    // The first two places are 5 units apart and cluster; the third lies far off and stays single
    // whatever the bearing.
    feed(turned, {place(5000, 5000), place(5004, 5003), place(5100, 4900)});
    turned.cluster(viewCorners(1.0, bearing), bearing, 1.0, kCentre, kCentre, false);
    Markers markers(1024);
    turned.publish(markers);
    EXPECT_EQ(turned.clusters().size(), 1u);
    EXPECT_TRUE(turned.isSingle(5100, 4900));
    EXPECT_EQ(markers[kCafe].size(), 2u);
  }
}

TEST_F(ClusterGridTest, ABadScaleOrAnEmptyViewChangesNothing) {
  // The first two cluster with members 1, and 5200 stays single.
  pass({place(5000, 5000), place(5005, 5000), place(5200, 5000)});
  ASSERT_EQ(grid.clusters().size(), 1u);
  const ClusterGrid::Corners collapsed{};
  struct Case {
    const char* what;
    ClusterGrid::Corners corners;
    double scale;
  };
  const Case cases[] = {{"scale 0", viewCorners(1.0), 0.0},
                        {"negative scale", viewCorners(1.0), -1.0},
                        {"NaN scale", viewCorners(1.0), NAN},
                        {"infinite scale", viewCorners(1.0), INFINITY},
                        {"all corners at one point", collapsed, 2.0},
                        {"NaN corners", {{{NAN, 0}, {NAN, 0}, {NAN, 0}, {NAN, 0}}}, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new candidate comes before each bad run, to show that a rejected run does not consume it.
    grid.addCandidate(5300, 5000, 0, 0, kCafe, "", 0, 0, 0);
    grid.cluster(c.corners, 0.0, c.scale, kCentre, kCentre, false);
    // 303 columns from the first pass stay, as does reference scale 1.0.
    EXPECT_EQ(grid.columns(), 303u);
    EXPECT_DOUBLE_EQ(grid.referenceScale(), 1.0);
    Markers markers(1024);
    grid.publish(markers);
    // What the last run published stands, the new place stays a candidate.
    EXPECT_EQ(markers[kCafe], (std::vector<IconRecord>{{5000, 5000, kCafe, 1, 0, false},
                                                       {5200, 5000, kCafe, 0, 0, false}}));
    EXPECT_TRUE(grid.isSingle(5200, 5000));
    EXPECT_EQ(grid.candidates().size(), 1u);
  }
}

TEST_F(ClusterGridTest, PlacesBeyondTheLastClusterIdArePublishedAsSingles) {
  // Boxes of no width on cells of 1.25 units, places 3 units apart: every place makes a
  // cluster of its own, 67,600 in all, more than the 65,535 ids.
  ClusterGrid dense{0, 800, 0.05f};
  constexpr int32_t kSide = 260;
  for (int32_t row = 0; row < kSide; ++row) {
    for (int32_t column = 0; column < kSide; ++column) {
      dense.addCandidate(4600 + column * 3, 4600 + row * 3, 0, 0, kCafe, "", 0, 0, 0);
    }
  }
  dense.cluster(viewCorners(1.0), 0.0, 1.0, kCentre, kCentre, false);
  Markers markers(1024);
  dense.publish(markers);
  // Every place comes out as a marker, and none is held in a cluster.
  EXPECT_EQ(markers[kCafe].size(), static_cast<size_t>(kSide * kSide));
  EXPECT_TRUE(dense.clusters().empty());
  EXPECT_TRUE(dense.isSingle(4600, 4600));
  EXPECT_TRUE(dense.isSingle(4600 + (kSide - 1) * 3, 4600 + (kSide - 1) * 3));
}

TEST_F(ClusterGridTest, TheClusterIconIsCopiedOnceAndAgainOnReload) {
  StyleCollection style;
  style.loadFromText(R"({"textures": [{"columns": 1, "filename": "c.png", "rows": 1,
      "textureatlas": [{"textureid": 42, "texturelocation": [0, 0], "texturewidth": [24]}]}]})");
  // reloadStyle before any loadStyle leaves the icon unset.
  EXPECT_EQ(grid.clusterStyle(), nullptr);
  grid.reloadStyle(style);
  EXPECT_EQ(grid.clusterStyle(), nullptr);
  grid.loadStyle(style);
  ASSERT_NE(grid.clusterStyle(), nullptr);
  EXPECT_FALSE(grid.clusterStyle()->widths.empty());

  StyleCollection without;
  without.loadFromText(R"({"textures": []})");
  // A second loadStyle keeps the first copy, even from a style without textures.
  grid.loadStyle(without);
  EXPECT_FALSE(grid.clusterStyle()->widths.empty());
  // reloadStyle replaces the copy: the same id, but with no widths when the style lacks the
  // texture.
  grid.reloadStyle(without);
  ASSERT_NE(grid.clusterStyle(), nullptr);
  EXPECT_EQ(grid.clusterStyle()->id, ClusterGrid::kClusterIconCode);
  EXPECT_TRUE(grid.clusterStyle()->widths.empty());
}

}  // namespace
