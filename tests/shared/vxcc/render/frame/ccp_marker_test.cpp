/*
 * Checks CCPMarker's icon choice. setIcon refuses 13 and -1, which leaves the marker hidden and
 * the shared redraw flag down, while an accepted icon raises that flag. In automatic mode,
 * updateState picks the icon from the view's zoom, its two flags and whether the arrow model holds
 * geometry. imageNames gives a table of file names for a display density.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/render/frame/CCPMarker.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

TEST(CCPMarker, IconsAboveTwelveChangeNothingAndAskForNoFrame) {
  CCPMarker marker;
  EXPECT_EQ(marker.iconType(), CCPMarker::kHidden);
  VXRedrawFlags& flags = VXRedrawFlags::instance();
  // The redraw flags are one process-wide instance, so the flag is lowered first and only this
  // test's calls can raise it.
  flags.needsRedraw.store(false);
  EXPECT_FALSE(marker.setIcon(13));
  EXPECT_FALSE(marker.setIcon(-1));
  EXPECT_EQ(marker.iconType(), CCPMarker::kHidden);
  EXPECT_FALSE(flags.needsRedraw.load());
  EXPECT_TRUE(marker.setIcon(10));
  EXPECT_TRUE(flags.needsRedraw.load());
  EXPECT_FALSE(marker.automatic());
}

TEST(CCPMarker, AutomaticChoiceFollowsNavigationZoomAnd3D) {
  CCPMarker marker;
  ASSERT_TRUE(marker.setIcon(CCPMarker::kAutomatic));
  VXViewState view;
  const struct {
    float zoom;
    int icon;
  } cases[] = {{13.0f, 4}, {13.5f, 5}, {16.0f, 5}, {16.5f, 2}};
  for (const auto& c : cases) {
    view.zoom = c.zoom;
    marker.updateState(view, false, true);
    EXPECT_EQ(marker.iconType(), c.icon) << c.zoom;
  }
  // With the second argument true, zoom 16.5 gives icon 1 as long as the arrow model is empty.
  marker.updateState(view, true, true);
  EXPECT_EQ(marker.iconType(), 1);
  // Once the arrow model holds geometry, 3D draws it.
  marker.arrowModel().dirty = 1;
  EXPECT_TRUE(marker.hasArrowModel());
  marker.updateState(view, true, true);
  EXPECT_EQ(marker.iconType(), CCPMarker::kArrowModel);
  // With both flags false, the standard icon wins even though the arrow model now holds geometry.
  marker.updateState(view, false, false);
  EXPECT_EQ(marker.iconType(), CCPMarker::kStandardIcon);
  EXPECT_TRUE(marker.automatic());
}

TEST(CCPMarker, ImageNamesByDisplayDensity) {
  EXPECT_EQ(CCPMarker::imageNames(0)[3], "ccp.png");
  EXPECT_EQ(CCPMarker::imageNames(2)[3], "ccp@2x.png");
  EXPECT_EQ(CCPMarker::imageNames(4)[4], "ccpsmall_2d@3x.png");
  EXPECT_EQ(CCPMarker::imageNames(6)[3], "");
  EXPECT_EQ(CCPMarker::imageNames(1)[CCPMarker::kCustomIcon], "");
}

}  // namespace
