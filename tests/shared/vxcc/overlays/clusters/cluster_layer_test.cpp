/*
 * Exercises the badge batches that draw cluster counts from an eleven-glyph strip, and the
 * ClusterLayer that keeps one ClusterLayerNode per cluster layer id on top of a CustomPoiLayer.
 * The fixture loads a style with eight distinct badge colours into a slot that both the places
 * layer and the cluster layer were built with. It seeds layer 0 with addInitialLayer and gives the
 * batches texture 41. Places added to the CustomPoiLayer get nodes from syncLayers, called under
 * the layer's mutex, and clusterAll feeds, clusters and publishes each node's grid so that
 * getClustersAtPoint has clusters to answer from. updateBadgeRects then recolours every node's
 * batches from the style.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/style/StyleCollection.h"

// The cluster layers' glyph table, badge colours and tap query arguments.
namespace {

// A style whose eight badge colours all differ.
constexpr const char* kClusterStyle = R"({"cluster": {
  "earclustertextcolor": "110000", "earclustertextoutlinecolor": "220000",
  "customearclustertextcolor": "003300", "customearclustertextoutlinecolor": "004400",
  "custompinclustertextcolor": "000055", "custompinclustertextoutlinecolor": "000066",
  "foursquareclusterfontcolor": "777777", "foursquareclusterfontoutlinecolor": "888888"}})";

// Each quad starts at x 0 and is as wide as its glyph, keeping the strip's top and bottom; each
// texture rect divides by the strip's 512 x 64 size and gives the bottom before the top. Glyph 0
// gives quad {0, 6, 41, 58} and texture rect {0, 0.90625, 0.080078125, 0.09375}.
TEST(ClusterBadgeBatchTest, GlyphTableCutsTheStripsElevenGlyphs) {
  // Left, top, right, bottom in the 512 x 64 strip.
  constexpr std::array<std::array<float, 4>, 11> kRects{{{0, 6, 41, 58},
                                                         {49, 6, 81, 58},
                                                         {89, 6, 126, 58},
                                                         {132, 6, 168, 58},
                                                         {174, 6, 214, 58},
                                                         {219, 6, 254, 58},
                                                         {260, 6, 299, 58},
                                                         {303, 6, 342, 58},
                                                         {345, 6, 385, 58},
                                                         {388, 6, 427, 58},
                                                         {435, 6, 479, 58}}};
  ClusterBadgeBatch batch;
  batch.fillGlyphTable();
  batch.fillGlyphTable();  // refilled, not appended
  ASSERT_EQ(batch.glyphQuads.size(), 11u);
  ASSERT_EQ(batch.glyphTexRects.size(), 11u);
  for (std::size_t i = 0; i < kRects.size(); ++i) {
    const auto& [l, t, r, b] = kRects[i];
    EXPECT_EQ(batch.glyphQuads[i], (std::array<float, 4>{0.0f, t, r - l, b})) << i;
    EXPECT_EQ(batch.glyphTexRects[i], (std::array<float, 4>{l / 512, b / 64, r / 512, t / 64}))
        << i;
  }
}

// glyphIndex maps '0' to '9' onto 0 to 9 and '+' onto 10, the eleventh glyph; every other
// character gives -1, including '\xff', which is negative where char is signed.
TEST(ClusterBadgeBatchTest, OnlyDigitsAndPlusHaveGlyphs) {
  const std::pair<char, int> cases[] = {{'0', 0},  {'7', 7},  {'9', 9},  {'+', 10},
                                        {'-', -1}, {'a', -1}, {' ', -1}, {'\xff', -1}};
  for (const auto& [character, glyph] : cases) {
    EXPECT_EQ(ClusterBadgeBatch::glyphIndex(character), glyph) << character;
  }
}

// clearBadges empties the per-badge lists (texts, scales and the count) while the eleven glyph
// quads filled before stay.
TEST(ClusterBadgeBatchTest, ClearingDropsTheBadgesButKeepsTheTable) {
  ClusterBadgeBatch batch;
  batch.fillGlyphTable();
  batch.addBadge({1.0f, 2.0f}, "3", 0.5f);
  batch.clearBadges();
  EXPECT_EQ(batch.badgeCount(), 0u);
  EXPECT_TRUE(batch.texts.empty());
  EXPECT_TRUE(batch.scales.empty());
  EXPECT_EQ(batch.glyphQuads.size(), 11u);
}

class ClusterLayerTest : public ::testing::Test {
 protected:
  // Both layers were constructed with the slot's address while it was still null; the style
  // reaches the slot only here. addInitialLayer creates the layer-0 node that the tests find last
  // in layers(), and 41 is the texture the badge assertions expect.
  void SetUp() override {
    style->loadFromText(kClusterStyle);
    // A null places layer would be dereferenced by every later step, so the fixture stops here.
    ASSERT_NE(places, nullptr);
    slot.store(style.get());
    layer.addInitialLayer(2.0f);
    layer.setBadgeTexture(41);
  }

  // Pairs with CustomPoiLayer::create; places is released here, before the fixture's members,
  // including layer, which holds the same pointer, are destroyed.
  void TearDown() override { CustomPoiLayer::release(places); }

  // Adds a custom place at Mercator (x, y) in cluster layer layerId; a layer id without a node
  // gets one at the next syncLayers.
  void addPlace(int32_t id, int32_t layerId, double x, double y) {
    VXCustomPOIInfo place;
    place.id = id;
    place.clusterLayer = layerId;
    place.x = x;
    place.y = y;
    places->addCustomPOI(place);
  }

  // One clustering run of every layer over the world square around (1000, 1000), at one
  // screen point per Mercator unit.
  void clusterAll() {
    const ClusterGrid::Corners corners{
        {{0.0, 0.0}, {2000.0, 0.0}, {2000.0, 2000.0}, {0.0, 2000.0}}};
    std::vector<std::vector<IconRecord>> markers(16);
    // syncLayers and the grid work run under the layer's mutex, since the list of nodes is walked
    // and their grids changed.
    std::lock_guard guard(layer.mutex());
    layer.syncLayers(false);
    for (ClusterLayerNode& node : layer.layers()) {
      // Feeds each node's grid with the custom places of its layer inside the box at zoom 17; the
      // layer-0 grid also clusters any candidates a test put in it directly.
      places->addClusterCandidates(node.grid, MercatorBox{0, 0, 2000, 2000}, 17);
      node.grid.cluster(corners, 0.0, 1.0, 1000.0, 1000.0, false);
      // Only layer 0 publishes into the sixteen marker lists; every other node publishes to an
      // empty list.
      if (node.layerId() == 0) {
        node.grid.publish(markers);
      } else {
        node.grid.publish({});
      }
    }
  }

  // Declaration order is construction order: style and slot come first, places is created from
  // view and slot, and layer is built last from places and slot.
  std::unique_ptr<StyleCollection> style = std::make_unique<StyleCollection>();
  StyleCollectionSlot slot{nullptr};
  VXViewState view;
  CustomPoiLayer* places = CustomPoiLayer::create(nullptr, &view, &slot);
  ClusterLayer layer{places, &slot};
};

// Layer ids -1, 5, 2 and 5 give nodes 0xFFFFFFFF, 5 and 2 ahead of the initial 0: -1 read as
// uint32_t is the largest id, the repeated 5 makes one node, and a second syncLayers adds nothing.
TEST_F(ClusterLayerTest, NewLayersSortByIdDescendingAsUnsignedWithTheMapPlacesLast) {
  addPlace(1, 5, 10.0, 10.0);
  addPlace(2, -1, 20.0, 20.0);
  addPlace(3, 2, 30.0, 30.0);
  addPlace(4, 5, 40.0, 40.0);
  {
    std::lock_guard guard(layer.mutex());
    layer.syncLayers(false);
    layer.syncLayers(false);
  }
  std::vector<uint32_t> order;
  for (const ClusterLayerNode& node : layer.layers()) {
    order.push_back(node.layerId());
    EXPECT_NE(node.grid.clusterStyle(), nullptr) << node.layerId();
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{0xFFFFFFFFu, 5, 2, 0}));

  // A new layer's batches take the pin colours; after a style refresh its first two the
  // custom cluster colours, as the table of layers other than 0 says.
  const ClusterSettings& cluster = style->snapshot()->cluster;
  // The second node is layer 5, because 0xFFFFFFFF sorts ahead of it.
  const ClusterLayerNode& five = *std::next(layer.layers().begin());
  EXPECT_EQ(five.badges[0].textColour, cluster.customPinTextColor.value);
  EXPECT_EQ(five.badges[1].haloColour, cluster.customPinTextOutlineColor.value);
  EXPECT_EQ(five.badges[2].textColour, cluster.foursquareFontColor.value);
  EXPECT_EQ(five.badges[2].texture, 41u);
  layer.updateBadgeRects();
  EXPECT_EQ(five.badges[0].textColour, cluster.customEarTextColor.value);
  EXPECT_EQ(five.badges[0].haloColour, cluster.customEarTextOutlineColor.value);
  EXPECT_EQ(five.badges[1].textColour, cluster.customPinTextColor.value);
  EXPECT_EQ(five.badges[2].haloColour, cluster.foursquareFontOutlineColor.value);
}

// Two map places 4 units apart and two layer-7 custom places 1 unit apart each end up as one
// two-member cluster, so one tap can return a cluster per layer, keyed by layer id.
TEST_F(ClusterLayerTest, ATapFindsTheNearestClusterOfEveryLayerUpToItsRadius) {
  // Map places go straight into the layer-0 grid; the test later reads back the name Cafe and
  // category 5 from this first candidate.
  layer.mapPoiLayer().grid.addCandidate(1000, 1000, 0, 0, 5, "Cafe", 0, 0, 0);
  layer.mapPoiLayer().grid.addCandidate(1004, 1000, 0, 0, 5, "Bar", 0, 0, 0);
  addPlace(11, 7, 1010.0, 1000.0);
  addPlace(12, 7, 1011.0, 1000.0);
  clusterAll();

  std::map<int, VXClusterPOIs> result;
  // The map places' cluster stands at its leader, (1000, 1000): 16 units away is a hit.
  ASSERT_EQ(layer.getClustersAtPoint(1016.0, 1000.0, result, 16.0, 1.0f), 1);
  // The call returned 1 while result gains entries for both layer 0 and layer 7, so the return
  // marks a hit, not a count of layers.
  ASSERT_EQ(result.count(0), 1u);
  const VXClusterPOIs& mapPlaces = result[0];
  ASSERT_EQ(mapPlaces.mapPOIs.size(), 2u);
  EXPECT_TRUE(mapPlaces.customPOIs.empty());
  EXPECT_FALSE(mapPlaces.isCustomPOICluster);
  // selectedIndex points at the leader, Cafe, whose Mercator position comes back converted to GPS
  // longitude and latitude.
  const VXMapPOIInfo& first = mapPlaces.mapPOIs[mapPlaces.selectedIndex];
  EXPECT_EQ(first.name, "Cafe");
  EXPECT_EQ(first.categoryCode, 5);
  const vec2<double> gps = mercatorToGPS(1000.0, 1000.0);
  EXPECT_DOUBLE_EQ(first.longitude, gps.x);
  EXPECT_DOUBLE_EQ(first.latitude, gps.y);
  // The custom places' cluster at (1010, 1000) lies within 16 too.
  ASSERT_EQ(result.count(7), 1u);
  const VXClusterPOIs& custom = result[7];
  ASSERT_EQ(custom.customPOIs.size(), 2u);
  EXPECT_TRUE(custom.isCustomPOICluster);
  std::set<int32_t> ids;
  for (const VXCustomPOIInfo& place : custom.customPOIs) {
    ids.insert(place.id);
    EXPECT_EQ(place.clusterLayer, 7);
  }
  EXPECT_EQ(ids, (std::set<int32_t>{11, 12}));

  // Just past the radius, and at twice it for a scale of 2, nothing.
  EXPECT_EQ(layer.getClustersAtPoint(1000.0, 1030.01, result, 16.0, 1.0f), 0);
  // A miss empties result, dropping both entries left by the earlier hit.
  EXPECT_TRUE(result.empty());
  EXPECT_EQ(layer.getClustersAtPoint(1000.0, 1025.0, result, 32.0, 2.0f), 0);
}

// With no places added only the initial layer-0 node exists; updateBadgeRects gives its three
// batches the ear, custom ear and foursquare colour pairs, texture 41 and the eleven glyphs.
TEST_F(ClusterLayerTest, MapPlacesLayerBatchesTakeTheirStyleColours) {
  layer.updateBadgeRects();
  ASSERT_EQ(layer.layers().size(), 1u);
  const ClusterLayerNode& node = layer.layers().back();
  EXPECT_EQ(node.layerId(), 0u);
  const ClusterSettings& cluster = style->snapshot()->cluster;
  const std::array<std::pair<const StyleColor*, const StyleColor*>, 3> expected{{
      {&cluster.earTextColor, &cluster.earTextOutlineColor},
      {&cluster.customEarTextColor, &cluster.customEarTextOutlineColor},
      {&cluster.foursquareFontColor, &cluster.foursquareFontOutlineColor},
  }};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(node.badges[i].texture, 41u) << i;
    EXPECT_EQ(node.badges[i].glyphQuads.size(), 11u) << i;
    EXPECT_EQ(node.badges[i].textColour, expected[i].first->value) << i;
    EXPECT_EQ(node.badges[i].haloColour, expected[i].second->value) << i;
  }
  // The colours parsed: no two of the six alike.
  EXPECT_NE(node.badges[0].textColour, node.badges[1].textColour);
  EXPECT_NE(node.badges[1].textColour, node.badges[2].textColour);
}

// With digit badges off, updateBadgeRects leaves every batch of the layer-0 node with texture 0
// and no glyph table, even though SetUp set texture 41.
TEST_F(ClusterLayerTest, WithDigitBadgesOffTheBatchesStayBare) {
  layer.setDigitBadges(false);
  layer.updateBadgeRects();
  for (const ClusterBadgeBatch& batch : layer.layers().back().badges) {
    EXPECT_EQ(batch.texture, 0u);
    EXPECT_TRUE(batch.glyphQuads.empty());
  }
}

// mapPoiLayer() and layers().back() are the same layer-0 node; one badge goes into each of its
// batches, and clearBadges on the layer empties all of them.
TEST_F(ClusterLayerTest, ClearBadgesEmptiesEveryBatch) {
  for (ClusterBadgeBatch& batch : layer.mapPoiLayer().badges) {
    batch.addBadge({0.0f, 0.0f}, "2", 1.0f);
  }
  layer.clearBadges();
  for (const ClusterBadgeBatch& batch : layer.layers().back().badges) {
    EXPECT_EQ(batch.badgeCount(), 0u);
  }
}

// Each bad radius (negative, NaN, infinite) returns 0 and clears result; a NaN x and a zero scale
// also return 0, and a valid tap finds nothing because no clustering has run.
TEST_F(ClusterLayerTest, TapsWithoutAPointRadiusOrScaleFindNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::array<double, 3> kBadRadii{-1.0, kNaN, std::numeric_limits<double>::infinity()};
  std::map<int, VXClusterPOIs> result;
  for (const double radius : kBadRadii) {
    // Planted again before every call, so each call has a stale entry to clear.
    result[3].selectedIndex = 9;
    EXPECT_EQ(layer.getClustersAtPoint(100.0, 100.0, result, radius, 1.0f), 0) << radius;
    EXPECT_TRUE(result.empty()) << radius;
  }
  EXPECT_EQ(layer.getClustersAtPoint(kNaN, 100.0, result, 16.0, 1.0f), 0);
  EXPECT_EQ(layer.getClustersAtPoint(100.0, 100.0, result, 16.0, 0.0f), 0);
  EXPECT_EQ(layer.getClustersAtPoint(100.0, 100.0, result, 16.0, 1.0f), 0);
  EXPECT_TRUE(result.empty());
}

}  // namespace
