/*
 * Exercises CustomPoiLayer's place store against a small in-memory style and a GLObjectList that
 * collects texture deletions, so tests count released textures through pendingTextures. Places go
 * in through addCustomPOI or addOwnIconPOI and are read back with copyCustomPOI. They are then
 * updated, fed to a ClusterGrid, searched by box or deleted. Own textures live in iconStore, keyed
 * by place id, and go only when no place still shows them. A subclass wires an AnimationController
 * to a hand-set clock whose finish callback stores an arriving place or discards it, covering ids
 * still arriving and deleteAll during arrivals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/items/animation/AnimationController.h"
#include "shared/vxcc/overlays/places/AnimatedPlace.h"
#include "shared/vxcc/overlays/clusters/ClusterGrid.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Only id and position are set; every other field keeps the record's defaults, which later checks
// rely on, such as a label icon width of 32.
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
    // Style code 33 is the one atlas entry, 40 by 20, read back as a place's label metrics; code
    // 34 has no entry.
    style.loadFromText(R"({"textures": [{"class": "custom", "columns": 1, "filename": "c.png",
        "rows": 1, "textureatlas": [{"textureid": 33, "texturelocation": [0, 0],
        "texturewidth": [40, 40, 40, 40, 40, 40], "textureheight": [20, 20, 20, 20, 20, 20]}]}]})");
    // No context on this thread: the layer's deletions queue here.
    VXEngineState::instance().glObjects = &deleted;
  }
  // The layer is released before the queue is unhooked, so textures it frees on release still land
  // in deleted.
  void TearDown() override {
    CustomPoiLayer::release(layer);
    VXEngineState::instance().glObjects = nullptr;
  }

  // Fails the test when the id is not held, returning a default record.
  VXCustomPOIInfo stored(int32_t id) {
    VXCustomPOIInfo out;
    EXPECT_TRUE(layer->copyCustomPOI(id, out)) << id;
    return out;
  }

  // The texture-table entries, id -> texture name.
  std::map<uint32_t, uint32_t> textureTable() const {
    std::map<uint32_t, uint32_t> names;
    for (const auto& [id, record] : layer->iconStore().textures) {
      names.emplace(id, record.name);
    }
    return names;
  }
  // The ids under which iconStore keeps images, used to check that each image leaves with its
  // texture entry.
  std::set<uint32_t> imageIds() const {
    std::set<uint32_t> ids;
    for (const auto& entry : layer->iconStore().images) {
      ids.insert(entry.first);
    }
    return ids;
  }

  StyleCollection style;
  StyleCollectionSlot current{&style};
  VXViewState view;
  GLObjectList deleted;
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, &view, &current);
};

// An icon as the GL thread would have made it, under a texture name of the test's choosing.
OwnIcon madeIcon(uint32_t name, uint8_t fill = 0) {
  // A 32 × 32 image at 32 bits per pixel, 4096 bytes all set to fill, so tests can tell images
  // apart by their first byte.
  OwnIcon icon;
  icon.texture = TextureRecord{name, 32, 32};
  icon.image.width = 32;
  icon.image.height = 32;
  icon.image.bitsPerPixel = 32;
  icon.image.pixels.assign(32 * 32 * 4, fill);
  return icon;
}

TEST_F(CustomPoiLayerTest, AddingParsesTheColourReadsLabelMetricsAndKeepsAnExistingId) {
  VXCustomPOIInfo place = placeAt(4, 100.5, 200.5);
  // Read as RRGGBBAA hex: FF, 00, 00 and 80 give red 1 and alpha 128/255; addCustomPOI writes the
  // parsed colour and label size back into the caller's record.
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
  // The id is already held, so this record is not parsed and its colour stays at the white
  // default.
  layer->addCustomPOI(again);
  EXPECT_EQ(again.color, (VXColor{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_DOUBLE_EQ(stored(4).x, 100.5);

  // No label text, or a style code the style lacks: the defaults stay.
  VXCustomPOIInfo unlabelled = placeAt(5, 0, 0);
  unlabelled.labelStyleCode = 33;
  layer->addCustomPOI(unlabelled);
  VXCustomPOIInfo missing = placeAt(6, 0, 0);
  missing.labelText = "Work";
  missing.labelStyleCode = 34;
  // Both keep a label width of 32: one has no text, the other a style code with no atlas entry.
  layer->addCustomPOI(missing);
  EXPECT_EQ(stored(5).labelIconWidth, 32u);
  EXPECT_EQ(stored(6).labelIconWidth, 32u);

  VXCustomPOIInfo none;
  EXPECT_FALSE(layer->copyCustomPOI(99, none));
}

TEST_F(CustomPoiLayerTest, AnOwnTextureIsReleasedWithTheLastPlaceShowingIt) {
  for (const int32_t id : {1, 2}) {
    VXCustomPOIInfo place = placeAt(id, 0, 0);
    // Both places name texture 77 as their own; entry 1 holds that name, and entry 3 holds a name
    // no place shows.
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
  // Place 2 still shows 77, so entry 1 and both images survive the first delete.
  EXPECT_EQ(layer->iconStore().textures.count(1), 1u);
  EXPECT_EQ(layer->iconStore().images.size(), 2u);

  // The entry naming the texture goes with the image under that entry's id, no other.
  layer->deleteCustomPOI(2);
  EXPECT_EQ(layer->iconStore().textures.count(1), 0u);
  EXPECT_EQ(layer->iconStore().textures.count(3), 1u);
  EXPECT_EQ(layer->iconStore().images.count(1), 0u);
  EXPECT_EQ(layer->iconStore().images.count(2), 1u);
  layer->deleteCustomPOI(2);  // absent: nothing happens
}

TEST_F(CustomPoiLayerTest, BringingToFrontClearsEveryOtherPlace) {
  // A negative id is stored like any other.
  for (const int32_t id : {1, 2, -5}) {
    VXCustomPOIInfo place = placeAt(id, 0, 0);
    layer->addCustomPOI(place);
  }
  // Bringing -5 forward clears the flag set on 1 one line earlier.
  EXPECT_TRUE(layer->bringToFront(1, true));
  EXPECT_TRUE(layer->bringToFront(-5, true));
  EXPECT_FALSE(stored(1).inFront);
  EXPECT_TRUE(stored(-5).inFront);
  // An unknown id answers false and leaves -5 in front.
  EXPECT_FALSE(layer->bringToFront(3, true));
  EXPECT_TRUE(stored(-5).inFront);
  // Passing false still clears every other place, and place 2 itself stays out of front.
  EXPECT_TRUE(layer->bringToFront(2, false));
  EXPECT_FALSE(stored(-5).inFront);
  EXPECT_FALSE(stored(2).inFront);
}

TEST_F(CustomPoiLayerTest, ClusterLayerIdsComeFromPlacesAndIncidentMarkers) {
  for (const int32_t layerId : {0, 7, -1, std::numeric_limits<int32_t>::min()}) {
    // Place ids are offset by 100, so INT_MIN gives a valid, distinct id.
    VXCustomPOIInfo place = placeAt(layerId + 100, 0, 0);
    place.clusterLayer = layerId;
    layer->addCustomPOI(place);
  }
  {
    std::lock_guard lock(layer->incidentLock());
    layer->incidentMarkers()[9].clusterLayer = 1;
  }
  // The call adds to the set it is given: 42 stays, and INT_MIN, -1, 0, 7 and the incident
  // marker's layer 1 join it.
  std::set<int32_t> ids{42};
  layer->collectClusterLayerIds(ids);
  EXPECT_EQ(ids, (std::set<int32_t>{std::numeric_limits<int32_t>::min(), -1, 0, 1, 7, 42}));
}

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
  // offsetX is half the icon width minus anchorX, e.g. 32/2 − 16 = 0, 32/2 − 0 = 16, 32/2 − 30 =
  // −14; results past int32 saturate at kMax. Classes 0, 1, 3 and −2 are fed and class 4 is not.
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
  // The bounds are inclusive: x 1000 is fed, 1001 is not.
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
    // The grid is for layer 7; each case deletes its place afterwards, so every grid sees at most
    // one place.
    ClusterGrid grid{7, 100, 1.0f};
    // At zoom 15 a place with minZoom 15 shows and one with 16 does not.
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
    EXPECT_EQ(item.typeCode, static_cast<uint16_t>(c.clusterClass));
    // The double position is cut to int32 for the item.
    EXPECT_EQ(item.x, static_cast<int32_t>(c.x));
    EXPECT_EQ(item.offsetX, c.offsetX);
    // With anchorY 32, every fed case gives −16.
    EXPECT_EQ(item.offsetY, -16);
  }
}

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
  // Incident clustering is on by default, so marker 12 joins layer 1's grid with its cluster group
  // as extra.
  ClusterGrid grid{1, 100, 1.0f};
  layer->addClusterCandidates(grid, MercatorBox{0, 0, 100, 100}, 10);
  ASSERT_EQ(grid.candidates().size(), 1u);
  EXPECT_EQ(grid.candidates()[0].extra, 12);

  layer->setIncidentClustering(false);
  ClusterGrid off{1, 100, 1.0f};
  layer->addClusterCandidates(off, MercatorBox{0, 0, 100, 100}, 10);
  EXPECT_TRUE(off.candidates().empty());
}

TEST_F(CustomPoiLayerTest, PositionsInABoxIncludeItsBounds) {
  const std::pair<double, double> positions[] = {{10.7, 10.2}, {100.9, 100.0}, {101.0, 50.0},
                                                 {NAN, 50.0},  {-1e30, 50.0},  {50.0, 9.9}};
  int32_t id = 0;
  for (const auto& [x, y] : positions) {
    VXCustomPOIInfo place = placeAt(id++, x, y);
    layer->addCustomPOI(place);
  }
  std::vector<std::pair<double, double>> found{{1.0, 1.0}};
  // Results are appended after the entry already in the vector. 100.9 passes while 101.0 and a y
  // of 9.9 do not, so positions are compared in whole units against the inclusive box. NaN and
  // −1e30 are dropped.
  layer->customPOIPositionsInBox(MercatorBox{10, 10, 100, 100}, found);
  EXPECT_EQ(found,
            (std::vector<std::pair<double, double>>{{1.0, 1.0}, {10.7, 10.2}, {100.9, 100.0}}));
}

TEST_F(CustomPoiLayerTest, ChangesOfIdsNotHeldAnswerFalseAndChangeNothing) {
  VXCustomPOIInfo held = placeAt(7, 10.0, 20.0);
  layer->addCustomPOI(held);
  const VXCustomPOIInfo before = stored(7);
  // Cleared so that any flag raised by a refused call would show.
  VXRedrawFlags::instance().changeFlags.store(0);
  EXPECT_FALSE(layer->updateCustomPOIRecord(8, placeAt(8, 1.0, 1.0)));
  EXPECT_FALSE(layer->setCustomPOIPosition(8, 1.0, 1.0));
  EXPECT_FALSE(layer->bringToFront(8, true));
  EXPECT_FALSE(layer->updateFromArray(8, madeIcon(501), 0, 0));
  VXCustomPOIInfo none;
  EXPECT_FALSE(layer->copyCustomPOI(8, none));
  // A position that is not finite is refused too.
  for (const auto& [x, y] :
       std::vector<std::pair<double, double>>{{NAN, 1.0}, {1.0, INFINITY}, {-INFINITY, 0.0}}) {
    EXPECT_FALSE(layer->setCustomPOIPosition(7, x, y)) << x << " " << y;
  }
  EXPECT_DOUBLE_EQ(stored(7).x, before.x);
  EXPECT_DOUBLE_EQ(stored(7).y, before.y);
  EXPECT_EQ(VXRedrawFlags::instance().changeFlags.load(), 0);
  // The refused icon's texture is deleted at once and names no entry.
  EXPECT_EQ(deleted.pendingTextures(), 1u);
  EXPECT_TRUE(textureTable().empty());
}

TEST_F(CustomPoiLayerTest, AnUpdatedRecordKeepsItsKeyAsItsIdAndPositionsMove) {
  VXCustomPOIInfo held = placeAt(7, 10.0, 20.0);
  layer->addCustomPOI(held);
  VXRedrawFlags::instance().changeFlags.store(0);
  // The replacement carries id 9, but the layer stores it under key 7 and rewrites its id.
  VXCustomPOIInfo replacement = placeAt(9, 30.0, 40.0);
  replacement.labelText = "Quay";
  ASSERT_TRUE(layer->updateCustomPOIRecord(7, replacement));
  const VXCustomPOIInfo kept = stored(7);
  EXPECT_EQ(kept.id, 7);
  EXPECT_EQ(kept.labelText, "Quay");
  EXPECT_DOUBLE_EQ(kept.x, 30.0);
  VXCustomPOIInfo none;
  EXPECT_FALSE(layer->copyCustomPOI(9, none));
  EXPECT_EQ(VXRedrawFlags::instance().changeFlags.load() & VXRedrawFlags::kStateChanged,
            VXRedrawFlags::kStateChanged);

  // Far positions are stored; every later conversion saturates.
  ASSERT_TRUE(layer->setCustomPOIPosition(7, 1e30, -1e30));
  EXPECT_DOUBLE_EQ(stored(7).x, 1e30);
  ClusterGrid grid{0, 100, 1.0f};
  // The saturated x lies outside the 0..1000 box, so nothing is fed.
  layer->addClusterCandidates(grid, MercatorBox{0, 0, 1000, 1000}, 15);
  EXPECT_TRUE(grid.candidates().empty());
}

// Every path that replaces or drops a place's texture: it goes only when no place shows it and
// only when the layer made it, taking its own entries and no other.
TEST_F(CustomPoiLayerTest, OwnTexturesGoOnlyWhenNoPlaceShowsThemAndTheLayerMadeThem) {
  VXCustomPOIInfo first = placeAt(2, 0, 0);
  // Each own icon's texture entry and image are keyed by the place id: 2 → 201, 3 → 202.
  ASSERT_TRUE(layer->addOwnIconPOI(first, madeIcon(201)));
  VXCustomPOIInfo second = placeAt(3, 0, 0);
  ASSERT_TRUE(layer->addOwnIconPOI(second, madeIcon(202)));
  EXPECT_EQ(stored(2).texture, 201u);
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, 201}, {3, 202}}));

  // An add on a held id stores nothing and deletes its new texture.
  VXCustomPOIInfo again = placeAt(2, 5, 5);
  EXPECT_FALSE(layer->addOwnIconPOI(again, madeIcon(299)));
  EXPECT_EQ(stored(2).texture, 201u);
  EXPECT_EQ(deleted.pendingTextures(), 1u);

  // The second place shows the first's texture: its own goes.
  VXCustomPOIInfo sharing = stored(3);
  sharing.texture = 201;
  // 202 now shows on no place and was made by the layer, so it is queued; with 299 that makes two
  // pending.
  ASSERT_TRUE(layer->updateCustomPOIRecord(3, sharing));
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, 201}}));
  EXPECT_EQ(deleted.pendingTextures(), 2u);

  // The first gets new pixels: the texture it showed stays for the second, its entry moving
  // under the second's id.
  ASSERT_TRUE(layer->updateFromArray(2, madeIcon(203, 1), 16, 31));
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, 203}, {3, 201}}));
  EXPECT_EQ(imageIds(), (std::set<uint32_t>{2, 3}));
  EXPECT_EQ(deleted.pendingTextures(), 2u);
  const VXCustomPOIInfo updated = stored(2);
  EXPECT_EQ(updated.anchorX, 16);
  EXPECT_EQ(updated.textureWidth, 32u);
  EXPECT_TRUE(updated.imagePath.empty());

  // The second goes, and with it the last place showing that texture.
  layer->deleteCustomPOI(3);
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, 203}}));
  EXPECT_EQ(deleted.pendingTextures(), 3u);

  // New pixels again and again: each old texture goes, one entry stays, holding the last image.
  for (uint32_t name = 204; name < 304; ++name) {
    ASSERT_TRUE(layer->updateFromArray(2, madeIcon(name, static_cast<uint8_t>(name)), 0, 0));
  }
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, 303}}));
  EXPECT_EQ(layer->iconStore().images.at(2).pixels.front(), static_cast<uint8_t>(303));
  EXPECT_EQ(deleted.pendingTextures(), 103u);

  // A place without a texture of its own takes no pixels.
  VXCustomPOIInfo styled = placeAt(4, 0, 0);
  layer->addCustomPOI(styled);
  // Refused, so icon 305 is queued as well, making 104.
  EXPECT_FALSE(layer->updateFromArray(4, madeIcon(305), 0, 0));
  EXPECT_EQ(deleted.pendingTextures(), 104u);

  // A texture the host named (a style's) is never deleted by the layer.
  VXCustomPOIInfo named = placeAt(5, 0, 0);
  named.ownTexture = 1;
  // 999 has no entry in the texture table, so deleting the place queues nothing.
  named.texture = 999;
  layer->addCustomPOI(named);
  layer->deleteCustomPOI(5);
  EXPECT_EQ(deleted.pendingTextures(), 104u);

  // A record drawn with a style icon replaces the own texture, which goes.
  ASSERT_TRUE(layer->updateCustomPOIRecord(2, placeAt(2, 0, 0)));
  EXPECT_TRUE(textureTable().empty());
  EXPECT_TRUE(imageIds().empty());
  EXPECT_EQ(deleted.pendingTextures(), 105u);

  // A record that loaded a file keeps its icon under the key; a refused one deletes it.
  VXCustomPOIInfo fromFile = placeAt(2, 0, 0);
  fromFile.ownTexture = 1;
  fromFile.texture = 306;
  ASSERT_TRUE(layer->updateCustomPOIRecord(2, fromFile, madeIcon(306)));
  // A refused update of id 8 still queues the icon it brought (307), making 106.
  EXPECT_FALSE(layer->updateCustomPOIRecord(8, fromFile, madeIcon(307)));
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, 306}}));
  EXPECT_EQ(deleted.pendingTextures(), 106u);
}

TEST_F(CustomPoiLayerTest, TheLayersLastTexturesGoToTheGLThreadWhenItIsReleased) {
  for (const int32_t id : {2, 3}) {
    VXCustomPOIInfo place = placeAt(id, 0, 0);
    // Textures 402 and 403, one entry each.
    ASSERT_TRUE(layer->addOwnIconPOI(place, madeIcon(400 + static_cast<uint32_t>(id))));
  }
  // Release queues both remaining own textures; the pointer is cleared so TearDown does not
  // release this layer again.
  CustomPoiLayer::release(layer);
  layer = nullptr;
  EXPECT_EQ(deleted.pendingTextures(), 2u);
}

// Arrivals on a controller of a hand clock, with the renderer's end: stored when absent,
// otherwise their texture released.
class CustomPoiLayerArrivalTest : public CustomPoiLayerTest {
 protected:
  static void finishArrival(AnimationObject& object, void* owner) {
    // The payload is moved out of the animation object, so it is freed when this callback returns.
    const std::unique_ptr<AnimationPayload> payload = object.takePayload();
    const auto* arrival = dynamic_cast<const AnimatedPlace*>(payload.get());
    auto* places = static_cast<CustomPoiLayer*>(owner);
    // owner is the layer handed to the controller; a place deleted during its arrival, or whose id
    // was taken meanwhile, is discarded instead of stored.
    if (arrival->deleted.load() || !places->insertIfAbsent(arrival->place)) {
      places->discardAnimatedPOI(arrival->place);
    }
  }

  void SetUp() override {
    CustomPoiLayerTest::SetUp();
    AnimationCallbackRecord callbacks;
    callbacks.finishCustomPoiAnimation = &finishArrival;
    // The controller reads its clock from now through the lambda, so only tickAfter moves time.
    animations = std::make_unique<AnimationController>(layer, callbacks, [this] { return now; });
    // The arrival point (1000, 1000) lies inside this visible area.
    animations->setVisibleArea(MercatorBox{0, 0, 2000, 2000});
    layer->setAnimations(animations.get());
  }

  void tickAfter(double ms) {
    // now advances by ms × 1000 before each tick.
    now += ms * 1000.0;
    animations->tick();
  }

  static VXCustomPOIInfo arriving(int32_t id) {
    VXCustomPOIInfo place = placeAt(id, 1000.0, 1000.0);
    place.animationType = AnimationController::kPopType;
    place.animationDuration = 100;
    return place;
  }

  double now = 1'000'000.0;
  std::unique_ptr<AnimationController> animations;
};

TEST_F(CustomPoiLayerArrivalTest, AnIdStillArrivingTakesNoSecondAdd) {
  VXCustomPOIInfo place = arriving(5);
  ASSERT_TRUE(layer->addOwnIconPOI(place, madeIcon(601)));
  // An id with an arrival under way counts as held, so both kinds of add refuse it and the second
  // icon (602) is queued: one pending.
  EXPECT_TRUE(layer->holdsOrAwaits(5));
  VXCustomPOIInfo plain = placeAt(5, 7.0, 7.0);
  EXPECT_FALSE(layer->addCustomPOI(plain));
  VXCustomPOIInfo withIcon = placeAt(5, 7.0, 7.0);
  EXPECT_FALSE(layer->addOwnIconPOI(withIcon, madeIcon(602)));
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{5, 601}}));
  // Well past the duration of 100, the arrival has ended and its place is stored with texture 601.
  tickAfter(200);
  tickAfter(1);
  VXCustomPOIInfo landed = stored(5);
  EXPECT_DOUBLE_EQ(landed.x, 1000.0);
  EXPECT_EQ(landed.texture, 601u);
  EXPECT_EQ(deleted.pendingTextures(), 1u);
}

TEST_F(CustomPoiLayerArrivalTest, DeletingAllStopsTheArrivalsSoTheirPlacesNeverShow) {
  VXCustomPOIInfo arrivingPlace = arriving(5);
  ASSERT_TRUE(layer->addOwnIconPOI(arrivingPlace, madeIcon(701)));
  VXCustomPOIInfo other = arriving(6);
  ASSERT_TRUE(layer->addCustomPOI(other));
  for (const int32_t id : {2, 3}) {
    VXCustomPOIInfo place = placeAt(id, 0, 0);
    ASSERT_TRUE(layer->addOwnIconPOI(place, madeIcon(700 + static_cast<uint32_t>(id))));
  }
  VXCustomPOIInfo sharing = stored(3);
  // Place 3 now shows 702, so its own 703 is queued before the count is taken.
  sharing.texture = 702;
  ASSERT_TRUE(layer->updateCustomPOIRecord(3, sharing));
  const std::size_t before = deleted.pendingTextures();

  // deleteAll drops the held places and also the pending arrival, so holdsOrAwaits(5) is false at
  // once.
  layer->deleteAll();
  VXCustomPOIInfo none;
  for (const int32_t id : {2, 3}) {
    EXPECT_FALSE(layer->copyCustomPOI(id, none)) << id;
  }
  EXPECT_FALSE(layer->holdsOrAwaits(5));
  EXPECT_EQ(deleted.pendingTextures(), before + 1);  // the shared texture, once
  tickAfter(1);
  // When the arrivals end they are discarded: 701 is queued, and place 6 had no own texture, so
  // the total rises by one.
  tickAfter(300);
  for (const int32_t id : {5, 6}) {
    EXPECT_FALSE(layer->copyCustomPOI(id, none)) << id;
  }
  EXPECT_EQ(animations->animationCount(), 0u);
  EXPECT_TRUE(textureTable().empty());
  EXPECT_TRUE(imageIds().empty());
  EXPECT_EQ(deleted.pendingTextures(), before + 2);
}

}  // namespace
