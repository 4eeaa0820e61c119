/*
 * Tests the CustomPoiLayer's store of custom places keyed by id: adding writes the parsed colour
 * and the label icon size back into the caller's record, copyCustomPOI reads a stored place back,
 * and deleteCustomPOI drops it together with a texture record that no remaining place shows. It
 * also covers the inFront flag and the cluster layer ids gathered from places and incident
 * markers. It checks which places and markers become ClusterGrid candidates and with what offsets,
 * and the box query for positions. The fixture's style gives texture id 33 a 40 x 20 icon, read
 * through the slot the layer was created with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/overlays/ClusterGrid.h"
#include "shared/vxcc/overlays/CustomPoiLayer.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// A place with only its id and Mercator position set; every other field keeps its default.
VXCustomPOIInfo placeAt(int32_t id, double x, double y) {
  VXCustomPOIInfo place;
  place.id = id;
  place.x = x;
  place.y = y;
  return place;
}

class CustomPoiLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One atlas entry, texture id 33, whose width 40 and height 20 become a labelled place's
    // labelIconWidth and labelIconHeight when its labelStyleCode is 33.
    style.loadFromText(R"({"textures": [{"class": "custom", "columns": 1, "filename": "c.png",
        "rows": 1, "textureatlas": [{"textureid": 33, "texturelocation": [0, 0],
        "texturewidth": [40, 40, 40, 40, 40, 40], "textureheight": [20, 20, 20, 20, 20, 20]}]}]})");
  }
  void TearDown() override { CustomPoiLayer::release(layer); }

  // Copies a stored place by id, recording a test failure when the id is absent.
  VXCustomPOIInfo stored(int32_t id) {
    VXCustomPOIInfo out;
    EXPECT_TRUE(layer->copyCustomPOI(id, out)) << id;
    return out;
  }

  // style comes before current and current before layer, so the layer is created with a slot
  // already pointing at the style that SetUp then loads.
  StyleCollection style;
  StyleCollectionSlot current{&style};
  VXViewState view;
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, &view, &current);
};

// colorText FF000080 is read as red, green, blue and alpha bytes, so 0xFF gives 1 and 0x80 gives
// 128/255; the layer writes that colour and the 40 x 20 label size back into place itself.
TEST_F(CustomPoiLayerTest, AddingParsesTheColourReadsLabelMetricsAndKeepsAnExistingId) {
  VXCustomPOIInfo place = placeAt(4, 100.5, 200.5);
  place.colorText = "FF000080";
  place.labelText = "Home";
  place.labelStyleCode = 33;
  layer->addCustomPOI(place);
  EXPECT_EQ(place.color, (VXColor{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
  EXPECT_EQ(place.labelIconWidth, 40u);
  EXPECT_EQ(place.labelIconHeight, 20u);
  VXCustomPOIInfo copy = stored(4);
  EXPECT_EQ(copy.color, place.color);
  EXPECT_EQ(copy.labelIconWidth, 40u);
  EXPECT_DOUBLE_EQ(copy.x, 100.5);

  // The stored place stays; the second record is left as it came.
  VXCustomPOIInfo again = placeAt(4, 7.0, 8.0);
  again.colorText = "00FF00";
  layer->addCustomPOI(again);
  // again.color stays at its white default and the stored x stays 100.5: a duplicate id neither
  // parses the record nor replaces the stored place.
  EXPECT_EQ(again.color, (VXColor{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_DOUBLE_EQ(stored(4).x, 100.5);

  // No label text, or a style code the style lacks: the defaults stay.
  VXCustomPOIInfo unlabelled = placeAt(5, 0, 0);
  unlabelled.labelStyleCode = 33;
  layer->addCustomPOI(unlabelled);
  VXCustomPOIInfo missing = placeAt(6, 0, 0);
  missing.labelText = "Work";
  missing.labelStyleCode = 34;
  layer->addCustomPOI(missing);
  // 32 is the width that remains when no label metrics are read.
  EXPECT_EQ(stored(5).labelIconWidth, 32u);
  EXPECT_EQ(stored(6).labelIconWidth, 32u);

  VXCustomPOIInfo none;
  // An unknown id yields false.
  EXPECT_FALSE(layer->copyCustomPOI(99, none));
}

// Places 1 and 2 both own texture 77, recorded under key 1, while key 3 holds texture 78, which no
// place shows. Deleting 1 keeps key 1 because place 2 still shows 77; deleting 2 removes key 1 and
// image 2, leaving key 3 and image 1.
TEST_F(CustomPoiLayerTest, AnOwnTextureIsReleasedWithTheLastPlaceShowingIt) {
  for (const int32_t id : {1, 2}) {
    VXCustomPOIInfo place = placeAt(id, 0, 0);
    place.ownTexture = 1;
    place.texture = 77;
    layer->addCustomPOI(place);
    layer->iconStore().images[static_cast<uint32_t>(id)].width = 2;
  }
  layer->iconStore().textures[1] = TextureRecord{77, 2, 2};
  layer->iconStore().textures[3] = TextureRecord{78, 2, 2};

  layer->deleteCustomPOI(1);
  VXCustomPOIInfo out;
  EXPECT_FALSE(layer->copyCustomPOI(1, out));
  EXPECT_EQ(layer->iconStore().textures.count(1), 1u);
  EXPECT_EQ(layer->iconStore().images.size(), 2u);

  layer->deleteCustomPOI(2);
  EXPECT_EQ(layer->iconStore().textures.count(1), 0u);
  EXPECT_EQ(layer->iconStore().textures.count(3), 1u);
  EXPECT_EQ(layer->iconStore().images.count(2), 0u);
  EXPECT_EQ(layer->iconStore().images.count(1), 1u);
  layer->deleteCustomPOI(2);  // absent: nothing happens
}

// bringToFront(id, true) sets that place's inFront and clears it on all others, negative ids
// included; an unknown id returns false and changes nothing, and bringToFront(2, false) returns
// true and clears the flag on every place, 2 included.
TEST_F(CustomPoiLayerTest, BringingToFrontClearsEveryOtherPlace) {
  for (const int32_t id : {1, 2, -5}) {
    VXCustomPOIInfo place = placeAt(id, 0, 0);
    layer->addCustomPOI(place);
  }
  EXPECT_TRUE(layer->bringToFront(1, true));
  EXPECT_TRUE(layer->bringToFront(-5, true));
  EXPECT_FALSE(stored(1).inFront);
  EXPECT_TRUE(stored(-5).inFront);
  EXPECT_FALSE(layer->bringToFront(3, true));
  EXPECT_TRUE(stored(-5).inFront);
  EXPECT_TRUE(layer->bringToFront(2, false));
  EXPECT_FALSE(stored(-5).inFront);
  EXPECT_FALSE(stored(2).inFront);
}

// collectClusterLayerIds adds to the caller's set (42 stays), taking each place's layer, negatives
// and INT32_MIN included, and each incident marker's layer; the marker is written under
// incidentLock because the markers are shared.
TEST_F(CustomPoiLayerTest, ClusterLayerIdsComeFromPlacesAndIncidentMarkers) {
  for (const int32_t layerId : {0, 7, -1, std::numeric_limits<int32_t>::min()}) {
    VXCustomPOIInfo place = placeAt(layerId + 100, 0, 0);
    place.clusterLayer = layerId;
    layer->addCustomPOI(place);
  }
  {
    std::lock_guard lock(layer->incidentLock());
    layer->incidentMarkers()[9].clusterLayer = 1;
  }
  std::set<int32_t> ids{42};
  layer->collectClusterLayerIds(ids);
  EXPECT_EQ(ids, (std::set<int32_t>{std::numeric_limits<int32_t>::min(), -1, 0, 1, 7, 42}));
}

// Each case adds one place, feeds a fresh layer-7 grid over box 0..1000 at zoom 15, then deletes
// the place, so a grid sees at most one candidate. offsetX is iconWidth / 2 - anchorX held to
// int32: 16 - 16 = 0, 16 - 0 = 16, 16 - 30 = -14, and both huge cases stop at INT32_MAX.
TEST_F(CustomPoiLayerTest, ClusterCandidatesArePlacesOfTheGridsLayerInTheBoxAndZoom) {
  struct Case {
    const char* what;
    double x, y;
    int32_t layerId, clusterClass, minZoom;
    uint32_t iconWidth;
    int32_t anchorX;
    bool fed;
    int32_t offsetX;  // when fed
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {"inside, anchor at the middle", 500, 500, 7, 0, 0, 32, 16, true, 0},
      {"on the box edge", 1000, 0, 7, 3, 15, 32, 0, true, 16},
      {"anchor right of the middle", 500, 500, 7, -2, 0, 32, 30, true, -14},
      {"anchor far outside the icon", 500, 500, 7, 1, 0, 1000000, -2147483647 - 1, true, kMax},
      {"largest icon", 500, 500, 7, 1, 0, 4294967295u, 0, true, kMax},
      {"another layer", 500, 500, 8, 0, 0, 32, 0, false, 0},
      {"a class that never clusters", 500, 500, 7, 4, 0, 32, 0, false, 0},
      {"not shown at this zoom", 500, 500, 7, 0, 16, 32, 0, false, 0},
      {"outside the box", 1001, 500, 7, 0, 0, 32, 0, false, 0},
      {"NaN position", NAN, 0, 7, 0, 0, 32, 0, false, 0},
      {"far position", 1e30, 500, 7, 0, 0, 32, 0, false, 0},
  };
  // Edges are inclusive: x 1000 is fed and 1001 is not; minZoom 15 passes at zoom 15 and 16 does
  // not; class 4, another layer, and NaN or 1e30 positions are never fed.
  const MercatorBox box{0, 0, 1000, 1000};
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VXCustomPOIInfo place = placeAt(id, c.x, c.y);
    place.clusterLayer = c.layerId;
    place.clusterClass = c.clusterClass;
    place.minZoom = c.minZoom;
    place.iconWidth = c.iconWidth;
    place.anchorX = c.anchorX;
    place.anchorY = 32;
    layer->addCustomPOI(place);
    ClusterGrid grid{7, 100, 1.0f};
    layer->addClusterCandidates(grid, box, 15);
    layer->deleteCustomPOI(id++);
    ASSERT_EQ(grid.candidates().size(), c.fed ? 1u : 0u);
    if (!c.fed) {
      continue;
    }
    const ClusterItem& item = grid.candidates()[0];
    EXPECT_EQ(item.kind, ClusterItem::kCustomPlace);
    EXPECT_EQ(item.id, place.id);
    EXPECT_EQ(item.extra, place.id);
    // The class is cast to uint16_t, so class -2 arrives as 65534.
    EXPECT_EQ(item.typeCode, static_cast<uint16_t>(c.clusterClass));
    // The position is truncated to int32, so 500 stays 500.
    EXPECT_EQ(item.x, static_cast<int32_t>(c.x));
    EXPECT_EQ(item.offsetX, c.offsetX);
    // With anchorY 32 every fed candidate gets offsetY -16.
    EXPECT_EQ(item.offsetY, -16);
  }
}

// A marker needs no addCustomPOI: a layer-1 marker joins a layer-1 grid with extra set to its
// clusterGroup 12, until setIncidentClustering(false) keeps markers out.
TEST_F(CustomPoiLayerTest, IncidentMarkersJoinTheirGridWhileIncidentClusteringIsOn) {
  {
    std::lock_guard lock(layer->incidentLock());
    VXTrafficIncidentInfo& marker = layer->incidentMarkers()[12];
    marker.id = 12;
    marker.clusterGroup = 12;
    marker.clusterLayer = 1;
    marker.x = 10;
    marker.y = 10;
  }
  ClusterGrid grid{1, 100, 1.0f};
  layer->addClusterCandidates(grid, MercatorBox{0, 0, 100, 100}, 10);
  ASSERT_EQ(grid.candidates().size(), 1u);
  EXPECT_EQ(grid.candidates()[0].extra, 12);

  layer->setIncidentClustering(false);
  ClusterGrid off{1, 100, 1.0f};
  layer->addClusterCandidates(off, MercatorBox{0, 0, 100, 100}, 10);
  EXPECT_TRUE(off.candidates().empty());
}

// customPOIPositionsInBox appends to found, keeping {1, 1}; x 100.9 counts as inside a box ending
// at 100 while 101.0 does not, y 9.9 falls short of 10, NaN and -1e30 are left out, and the
// positions come back unrounded.
TEST_F(CustomPoiLayerTest, PositionsInABoxIncludeItsBounds) {
  const std::pair<double, double> positions[] = {{10.7, 10.2}, {100.9, 100.0}, {101.0, 50.0},
                                                 {NAN, 50.0},  {-1e30, 50.0},  {50.0, 9.9}};
  int32_t id = 0;
  for (const auto& [x, y] : positions) {
    VXCustomPOIInfo place = placeAt(id++, x, y);
    layer->addCustomPOI(place);
  }
  std::vector<std::pair<double, double>> found{{1.0, 1.0}};
  layer->customPOIPositionsInBox(MercatorBox{10, 10, 100, 100}, found);
  EXPECT_EQ(found,
            (std::vector<std::pair<double, double>>{{1.0, 1.0}, {10.7, 10.2}, {100.9, 100.0}}));
}

}  // namespace
