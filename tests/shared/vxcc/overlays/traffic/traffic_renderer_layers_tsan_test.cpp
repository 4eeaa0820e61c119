// The traffic drawing as a display observer: its layers register it with the running traffic
// manager and set the manager's display bits, the manager's notifications reach it while it
// is registered, switching the incident layer off clears the markers, and a drawing destroyed
// while registered is never called again.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

class TrafficRendererLayersTest : public ::testing::Test {
 protected:
  void TearDown() override { CustomPoiLayer::release(places); }

  size_t markerCount() {
    std::lock_guard lock(places->incidentLock());
    return places->incidentMarkers().size();
  }

  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder{&slot, nullptr};
  VXViewState view;
  CustomPoiLayer* places = CustomPoiLayer::create(nullptr, &view, &slot);
};

TEST_F(TrafficRendererLayersTest, LayersRegisterWithTheManagerAndSetItsDisplayBits) {
  const std::shared_ptr<TrafficManager> manager = TrafficManager::create(nullptr);
  TrafficRenderer drawing(builder, places);
  {
    std::lock_guard lock(places->incidentLock());
    places->incidentMarkers()[4].id = 4;
  }

  drawing.setMode1(true);
  EXPECT_EQ(drawing.trafficManager(), manager);
  EXPECT_EQ(manager->getDisplayMode(), 1);
  drawing.setMode2(true);
  EXPECT_EQ(manager->getDisplayMode(), 3);
  EXPECT_TRUE(builder.trafficDisplay.load());
  manager->notifyDisplayObservers({42});
  EXPECT_TRUE(drawing.takeChangedTile(42));

  // Flows already on: nothing changes, not even a bit the manager lost meanwhile.
  manager->setDisplayMode(1);
  drawing.setMode2(true);
  EXPECT_EQ(manager->getDisplayMode(), 1);
  manager->setDisplayMode(3);

  drawing.setMode1(false);
  EXPECT_EQ(markerCount(), 0u);
  EXPECT_EQ(manager->getDisplayMode(), 2);
  EXPECT_EQ(drawing.trafficManager(), manager);
  drawing.setMode2(false);
  EXPECT_EQ(manager->getDisplayMode(), 0);
  EXPECT_EQ(drawing.trafficManager(), nullptr);
  EXPECT_FALSE(builder.trafficDisplay.load());
  manager->notifyDisplayObservers({43});
  EXPECT_FALSE(drawing.takeChangedTile(43));
}

TEST_F(TrafficRendererLayersTest, WithoutAManagerOnlyTheLayersSwitch) {
  TrafficRenderer drawing(builder, places);
  drawing.setMode1(true);
  drawing.setMode2(true);
  drawing.requestVisibleTraffic(MercatorBox{0, 0, 100, 100}, 15.0f);
  EXPECT_TRUE(drawing.incidentsShown());
  EXPECT_TRUE(drawing.flowsShown());
  EXPECT_EQ(drawing.trafficManager(), nullptr);
  EXPECT_EQ(TrafficManager::getInstance(), nullptr);
}

TEST_F(TrafficRendererLayersTest, ADrawingDestroyedWhileRegisteredIsNotCalledAgain) {
  const std::shared_ptr<TrafficManager> manager = TrafficManager::create(nullptr);
  TrafficRenderer kept(builder, nullptr);
  kept.setMode2(true);
  {
    TrafficRenderer gone(builder, nullptr);
    gone.setMode1(true);
    EXPECT_EQ(manager->getDisplayMode(), 3);
  }
  manager->notifyDisplayObservers({7});
  EXPECT_TRUE(kept.takeChangedTile(7));
  EXPECT_EQ(kept.trafficManager(), manager);
}

}  // namespace
