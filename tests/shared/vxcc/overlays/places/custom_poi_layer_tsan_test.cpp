/*
 * Runs one CustomPoiLayer from several threads at once, so that a thread sanitizer can flag any
 * unsynchronised access. In each test one thread makes a fixed number of host changes and then
 * sets an atomic done flag. The other threads loop over their reads or moves until they see that
 * flag. After all threads are joined, each test checks the final state: which places survive, or
 * that the texture table names only textures a place still shows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "shared/vxcc/overlays/clusters/ClusterGrid.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"

namespace {

// The host adds and deletes places (some sharing an own texture) while the label pass
// feeds a grid and collects layer ids, and a third thread moves the front place.
TEST(CustomPoiLayerTsanTest, HostChangesRaceNeitherTheLabelPassNorTheFrontPlace) {
  // The slot starts empty and nothing stores a style into it, so the whole race runs without a
  // style.
  StyleCollectionSlot current{nullptr};
  VXViewState view;
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, &view, &current);
  std::atomic<bool> done{false};

  std::thread host([&] {
    for (int32_t round = 0; round < 300; ++round) {
      for (int32_t id = 0; id < 8; ++id) {
        VXCustomPOIInfo place;
        place.id = id;
        place.x = 100 + id * 5;
        place.y = 100;
        // Alternating cluster layers 0 and 1 gives collectClusterLayerIds more than one id to
        // gather.
        place.clusterLayer = id % 2;
        // Places 0 to 3 all take own texture 77, so deleting 0 and 2 touches a texture that 1 and
        // 3 still name.
        place.ownTexture = id < 4 ? 1 : 0;
        place.texture = 77;
        place.colorText = "FF0000";
        layer->addCustomPOI(place);
      }
      // Every round ends by deleting the even ids, so after the last round only ids 1, 3, 5 and 7
      // remain.
      for (int32_t id = 0; id < 8; id += 2) {
        layer->deleteCustomPOI(id);
      }
    }
    // The flag is set only after all 300 rounds, so the other threads race the host for its whole
    // run.
    done = true;
  });
  std::thread labels([&] {
    while (!done) {
      std::set<int32_t> ids;
      layer->collectClusterLayerIds(ids);
      // The grid and the output containers are made fresh on each pass, so the layer is the only
      // thing these threads share.
      ClusterGrid grid{1, 50, 1.0f};
      layer->addClusterCandidates(grid, MercatorBox{0, 0, 1000, 1000}, 15);
      std::vector<std::pair<double, double>> positions;
      layer->customPOIPositionsInBox(MercatorBox{0, 0, 1000, 1000}, positions);
    }
  });
  std::thread front([&] {
    // The loop cycles through ids 0 to 7, deleted ones included, so bringToFront and copyCustomPOI
    // also meet ids that are missing at that moment.
    for (int32_t id = 0; !done; id = (id + 1) % 8) {
      layer->bringToFront(id, true);
      VXCustomPOIInfo out;
      layer->copyCustomPOI(id, out);
    }
  });
  host.join();
  labels.join();
  front.join();

  VXCustomPOIInfo out;
  // The last round re-added ids 0 to 7 and then deleted the even ones, so 1 must be found and 0
  // must not.
  EXPECT_TRUE(layer->copyCustomPOI(1, out));
  EXPECT_FALSE(layer->copyCustomPOI(0, out));
  CustomPoiLayer::release(layer);
}

// Own icons kept, moved and released under the place lock while the host replaces records,
// moves places and clears the map, and the label pass reads the places.
TEST(CustomPoiLayerTsanTest, OwnIconsAndRecordChangesRaceNeitherTheLabelPassNorEachOther) {
  StyleCollectionSlot current{nullptr};
  VXViewState view;
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, &view, &current);
  std::atomic<bool> done{false};
  // Each call gives the icon a new texture name and 16 pixels, so no two adds share a texture
  // record.
  auto icon = [](uint32_t name) {
    OwnIcon made;
    made.texture = TextureRecord{name, 32, 32};
    made.image.pixels.assign(16, 1);
    return made;
  };

  std::thread host([&] {
    uint32_t name = 1000;
    for (int32_t round = 0; round < 200; ++round) {
      for (int32_t id = 0; id < 6; ++id) {
        VXCustomPOIInfo place;
        place.id = id;
        place.x = 100 + id;
        place.y = 100;
        layer->addOwnIconPOI(place, icon(++name));
      }
      // Replaces the icon of one place each round, cycling ids 0 to 5, while the mover may just
      // have deleted that place.
      layer->updateFromArray(round % 6, icon(++name), 16, 31);
      VXCustomPOIInfo sharing;
      if (layer->copyCustomPOI(1, sharing)) {
        // Writes place 1's record under id 2, so two records can name one texture while icons are
        // kept and released.
        layer->updateCustomPOIRecord(2, sharing);
      }
      // Every tenth round clears the map, 20 times in all, while the mover and the label pass are
      // still running.
      if (round % 10 == 9) {
        layer->deleteAll();
      }
    }
    done = true;
  });
  std::thread mover([&] {
    for (int32_t id = 0; !done; id = (id + 1) % 6) {
      layer->setCustomPOIPosition(id, 200.0 + id, 300.0);
      // The mover deletes the id three ahead of the one it moves, so both moves and deletes land
      // on places the host is re-adding.
      layer->deleteCustomPOI((id + 3) % 6);
    }
  });
  std::thread labels([&] {
    while (!done) {
      ClusterGrid grid{0, 50, 1.0f};
      layer->addClusterCandidates(grid, MercatorBox{0, 0, 1000, 1000}, 15);
      // This thread reads places() directly, so it takes placeLock itself; the layer's own calls
      // lock internally.
      std::lock_guard lock(layer->placeLock());
      for (const auto& [id, place] : layer->places()) {
        // Every key must equal the id in its record, even after place 1's record has been written
        // under key 2.
        EXPECT_EQ(place.id, static_cast<int32_t>(id));
      }
    }
  });
  host.join();
  mover.join();
  labels.join();

  // Every entry of the texture table names a texture that a place shows.
  {
    // The texture table and the place map are read together under the same lock.
    std::lock_guard lock(layer->placeLock());
    for (const auto& [id, texture] : layer->iconStore().textures) {
      bool shown = false;
      for (const auto& entry : layer->places()) {
        shown = shown || entry.second.texture == texture.name;
      }
      EXPECT_TRUE(shown) << id << " " << texture.name;
    }
  }
  CustomPoiLayer::release(layer);
}

}  // namespace
