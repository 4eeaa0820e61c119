/*
 * Tests how off-port image requests fit a bounding box to the image's aspect ratio, and which
 * sizes and boxes enqueue refuses.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/render/OffportRequest.h"

namespace {

TEST(OffportRequest, BoxesAreWidenedToTheImagesAspectOnly) {
  VXBoundingBox wide{0, 0, 1000, 500};
  ASSERT_TRUE(OffportRequest::fitToImage(wide, 300, 300));
  // 1000 by 500 fitted to a square: the height grows to 1000, centred, so it spans -250 to 750.
  EXPECT_EQ(wide, (VXBoundingBox{0, -250, 1000, 750}));
  VXBoundingBox square{0, 0, 1000, 1000};
  ASSERT_TRUE(OffportRequest::fitToImage(square, 256, 128));
  // A 2:1 image widens the box to 2000, spanning -500 to 1500.
  EXPECT_EQ(square, (VXBoundingBox{-500, 0, 1500, 1000}));
  VXBoundingBox flat{0, 0, 1000, 0};
  // A box of zero height cannot be fitted; it is left unchanged.
  EXPECT_FALSE(OffportRequest::fitToImage(flat, 300, 300));
  EXPECT_EQ(flat, (VXBoundingBox{0, 0, 1000, 0}));
}

TEST(OffportRequest, RefusedRequestsQueueNothing) {
  OffportRequest requests;
  const VXBoundingBox box{0, 0, 1000, 1000};
  const struct {
    VXBoundingBox box;
    int width;
    int height;
  } refused[] = {{box, 0, 100},    {box, 100, -1},    {box, 2049, 100},
                 {box, 100, 2049}, {{5, 0, 5, 100}, 100, 100}, {{0, 7, 100, 7}, 100, 100}};
  for (const auto& c : refused) {
    EXPECT_EQ(requests.enqueue(c.box, c.width, c.height, "map.png", nullptr), 0);
  }
  EXPECT_FALSE(requests.pending());
  EXPECT_EQ(requests.enqueue(box, 2048, 2048, "map.png", nullptr), 1);
  EXPECT_TRUE(requests.pending());
}

}  // namespace
