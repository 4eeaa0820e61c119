/*
 * Checks two overlay pieces on their own. PedestrianTrail's smoothing setter keeps levels in a
 * bounded range, marks segment render caches dirty only when the level changes, and clear empties
 * the segments. CustomPoiLayer reads the current style through the slot pointer given to create,
 * so it sees later stores.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/overlays/CustomPoiLayer.h"
#include "shared/vxcc/overlays/PedestrianTrail.h"

namespace {

TEST(PedestrianTrailTest, SmoothingIsBoundedAndOnlyAChangeMarksSegments) {
  PedestrianTrail trail;
  for (const auto& [level, stored] : {std::pair{25, 10}, std::pair{-5, 10}, std::pair{0, 0},
                                      std::pair{7, 7}, std::pair{10, 10}}) {
    // 25 is stored as 10, and -5 leaves 10 stored; 0 and 7 stay as given.
    trail.setSmoothing(level);
    EXPECT_EQ(trail.smoothing(), stored) << level;
  }
  trail.segments.resize(2);
  trail.segments[0].renderCacheDirty = false;
  trail.segments[1].renderCacheDirty = false;
  // Setting the level already held (10) leaves the caches untouched.
  trail.setSmoothing(10);
  EXPECT_FALSE(trail.segments[0].renderCacheDirty);
  trail.setSmoothing(3);
  EXPECT_TRUE(trail.segments[0].renderCacheDirty);
  EXPECT_TRUE(trail.segments[1].renderCacheDirty);

  trail.clear(1);
  EXPECT_TRUE(trail.segments.empty());
  trail.segments.resize(1);
  {
    // Here clear(0) runs while the test already holds the trail's mutex; clear(1) above ran
    // without it.
    std::lock_guard held(trail.mutex());
    trail.clear(0);
  }
  EXPECT_TRUE(trail.segments.empty());
}

TEST(CustomPoiLayerTest, ReadsTheCurrentStyleThroughTheEnginesPointer) {
  StyleCollectionSlot current{nullptr};
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, nullptr, &current);
  EXPECT_EQ(layer->currentStyle(), nullptr);
  // The stored pointer is only compared, never dereferenced, so any address serves.
  current.store(reinterpret_cast<StyleCollection*>(&current));
  EXPECT_EQ(layer->currentStyle(), reinterpret_cast<StyleCollection*>(&current));
  EXPECT_EQ(layer->renderer(), nullptr);
  CustomPoiLayer::release(layer);
}

}  // namespace
