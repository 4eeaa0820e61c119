/*
 * Tests OffportRequest's static helpers and queue. fitToImage grows a box along one axis until it
 * matches the image's aspect. enqueue refuses bad sizes and degenerate boxes and numbers the
 * requests it accepts. requestView builds a flat, north-up view of the box at the image's pixel
 * size.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/render/frame/OffportRequest.h"

namespace {

TEST(OffportRequest, BoxesAreWidenedToTheImagesAspectOnly) {
  VXBoundingBox wide{0, 0, 1000, 500};
  // Aspect 1 against a 1,000 × 500 box: the height grows by 500, split 250 below and 250 above,
  // and x stays as it was.
  ASSERT_TRUE(OffportRequest::fitToImage(wide, 300, 300));
  EXPECT_EQ(wide, (VXBoundingBox{0, -250, 1000, 750}));
  VXBoundingBox square{0, 0, 1000, 1000};
  // Image aspect 2: the width doubles to 2,000, with 500 added on each side.
  ASSERT_TRUE(OffportRequest::fitToImage(square, 256, 128));
  EXPECT_EQ(square, (VXBoundingBox{-500, 0, 1500, 1000}));
  VXBoundingBox flat{0, 0, 1000, 0};
  // A box of zero height is refused and left unchanged.
  EXPECT_FALSE(OffportRequest::fitToImage(flat, 300, 300));
  EXPECT_EQ(flat, (VXBoundingBox{0, 0, 1000, 0}));
}

TEST(OffportRequest, RefusedRequestsQueueNothingAndQueuedOnesAreNumbered) {
  OffportRequest requests;
  const VXViewState live;
  const VXBoundingBox box{0, 0, 1000, 1000};
  const struct {
    VXBoundingBox box;
    int width;
    int height;
  } refused[] = {{box, 0, 100},
                 {box, 100, -1},
                 {box, 2049, 100},
                 {box, 100, 2049},
                 {{5, 0, 5, 100}, 100, 100},
                 {{0, 7, 100, 7}, 100, 100}};
  // Each of these is refused with 0: a zero or negative side, a side of 2,049, and a box of zero
  // width or height.
  for (const auto& c : refused) {
    EXPECT_EQ(requests.enqueue(live, c.box, c.width, c.height, "map.png", nullptr), 0);
  }
  EXPECT_FALSE(requests.pending());
  // 2,048 is accepted; ids are 1 or more and rise by one for each accepted request.
  const int first = requests.enqueue(live, box, 2048, 2048, "map.png", nullptr);
  EXPECT_GE(first, 1);
  EXPECT_EQ(requests.enqueue(live, box, 10, 10, "map.png", nullptr), first + 1);
  EXPECT_TRUE(requests.pending());
}

TEST(OffportRequest, TheRequestsViewShowsTheBoxNorthUpAtTheImagesSize) {
  VXViewState live;
  live.density = 2.0f;
  live.setAngle(40.0f);
  live.view3D = 1;
  live.applyZoom(12.0f);
  // 256 × 128 pixels of a 2,000 × 1,000 box: 0.064 pixels per unit at density 2.
  const VXViewState view =
      OffportRequest::requestView(live, VXBoundingBox{1000, 4000, 3000, 5000}, 256, 128);
  EXPECT_EQ(view.centerX, 2000.0);
  EXPECT_EQ(view.centerY, 4500.0);
  EXPECT_EQ(view.viewportWidth, 256);
  EXPECT_EQ(view.viewportHeight, 128);
  EXPECT_EQ(view.orientation, 1);
  EXPECT_NEAR(view.scale, 256.0f / 2.0f / 2000.0f, 1e-5f);
  EXPECT_EQ(view.angle, 0.0f);
  EXPECT_EQ(view.angleCos, 1.0f);
  EXPECT_EQ(view.view3D, 0);
  // Each of the six areas starts out as the box itself.
  for (int area = 0; area < 6; ++area) {
    EXPECT_EQ(view.visibleAreas[static_cast<std::size_t>(area)].minX, 1000);
    EXPECT_EQ(view.visibleAreas[static_cast<std::size_t>(area)].maxY, 5000);
  }
}

}  // namespace
