// The map view's display switches without GL: drawing order, street signs, place kinds and
// the compass. Each test starts the one engine of its process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

class DisplayInterfaceTest : public ScratchEngineTest {
 protected:
  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
};

TEST_F(DisplayInterfaceTest, DrawingOrderTakesExactlyTwoGroups) {
  const int swapped[] = {1, 0};
  EXPECT_FALSE(VX_SetDrawingOrder(swapped, 2));
  float rect[4] = {9, 9, 9, 9};
  EXPECT_FALSE(VX_GetCompassRect(rect));
  EXPECT_EQ(rect[0], 9.0f);
  start();
  EXPECT_TRUE(VX_SetDrawingOrder(swapped, 2));
  const struct {
    std::vector<int> order;
  } refused[] = {{{0, 1, 0}}, {{0}}, {{0, 2}}, {{-1, 0}}, {{}}, {std::vector<int>(1000, 0)}};
  for (const auto& c : refused) {
    EXPECT_FALSE(VX_SetDrawingOrder(c.order.data(), static_cast<int>(c.order.size())));
  }
  EXPECT_FALSE(VX_SetDrawingOrder(nullptr, 2));
  int order[2] = {};
  EXPECT_EQ(VX_GetDrawingOrder(order, 2), 2);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 0);
  // Both entries of one group are accepted.
  const int same[] = {0, 0};
  EXPECT_TRUE(VX_SetDrawingOrder(same, 2));
}

TEST_F(DisplayInterfaceTest, StreetSignsAskForAViewChange) {
  start();
  VXRedrawFlags& flags = VXRedrawFlags::instance();
  // The frame timer takes requests while no frame is drawn: held quiet, it keeps them.
  renderer().frameTimer().setFrameInProgress(true);
  flags.needsRedraw.store(false);
  flags.changeFlags.store(0);
  VX_ShowOneWays(1);
  VX_RenderBicycleLanes(1);
  EXPECT_FALSE(flags.needsRedraw.load());
  EXPECT_TRUE(renderer().tileRenderBuilder().oneWays.load());
  EXPECT_TRUE(renderer().tileRenderBuilder().bicycleLanes.load());
  VX_ShowStreetSigns(1);
  EXPECT_TRUE(flags.needsRedraw.load());
  EXPECT_EQ(flags.changeFlags.load() & VXRedrawFlags::kStateChanged, 1);
  EXPECT_TRUE(renderer().tileRenderBuilder().streetSigns.load());
}

TEST_F(DisplayInterfaceTest, PlaceSwitchesStartOnAndFollowTheirSetters) {
  VX_RenderHouseNumbers(0);
  start();
  EXPECT_TRUE(renderer().renderHouseNumbers());
  EXPECT_TRUE(renderer().showPOIIcons());
  VX_RenderHouseNumbers(0);
  VX_SetPOIIconVisibility(0);
  EXPECT_FALSE(renderer().renderHouseNumbers());
  EXPECT_FALSE(renderer().showPOIIcons());
  VX_SetPOIIconVisibility(1);
  EXPECT_TRUE(renderer().showPOIIcons());
}

TEST_F(DisplayInterfaceTest, NorthIndicatorNeedsNoGuardButARenderer) {
  VX_SetNorthIndicator(1, 5, 5);
  start();
  VX_SetNorthIndicator(1, 7, 9);
  float rect[4] = {};
  EXPECT_TRUE(VX_GetCompassRect(rect));
  // Nothing drawn yet: the rectangle is empty until a frame draws the compass.
  EXPECT_EQ(rect[2], 0.0f);
}

TEST_F(DisplayInterfaceTest, MarkerIconsAndVisibility) {
  start();
  VX_SetCCPIcon(13);
  EXPECT_EQ(renderer().ccpMarker().iconType(), CCPMarker::kHidden);
  VX_SetCCPIcon(3);
  EXPECT_EQ(renderer().ccpMarker().iconType(), 3);
  EXPECT_TRUE(renderer().ccpMarker().shown());
  VX_ShowPosition(0);
  EXPECT_FALSE(renderer().ccpMarker().shown());
  EXPECT_FALSE(VX_IsCCPAtPosition(0.0, 0.0, 1000.0));
}

}  // namespace
