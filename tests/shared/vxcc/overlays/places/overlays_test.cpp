/*
 * Checks that CustomPoiLayer reads the style through the slot it was given, so a pointer stored
 * after creation is seen. The stored pointer is never dereferenced. renderer() stays null for a
 * layer made from null pointers.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/trail/PedestrianTrail.h"

namespace {

TEST(CustomPoiLayerTest, ReadsTheCurrentStyleThroughTheEnginesPointer) {
  StyleCollectionSlot current{nullptr};
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, nullptr, &current);
  EXPECT_EQ(layer->currentStyle(), nullptr);
  current.store(reinterpret_cast<StyleCollection*>(&current));
  EXPECT_EQ(layer->currentStyle(), reinterpret_cast<StyleCollection*>(&current));
  EXPECT_EQ(layer->renderer(), nullptr);
  CustomPoiLayer::release(layer);
}

}  // namespace
