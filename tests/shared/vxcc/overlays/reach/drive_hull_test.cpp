/*
 * Checks that buildDriveHullGeometry turns point rings into shading and outline items as the
 * style's poly record asks. It must leave the queue as it was on mismatched rings or at a zoom
 * with no style. DriveHullOverlay is tested too: it builds a result once, only when enabled and
 * close enough, then answers bounding-box and point queries from it. Each test loads its own style
 * into a slot that a fresh TileRenderBuilder reads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/DriveHullGeometry.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/StyleFixture.h"

namespace {

// Makes two attribute records, 20.5 and 20.18, with the poly object in the first; at zoom 4 no
// style is found.
std::string styleWith(const std::string& poly) {
  return R"({"attributes": [{"id": "20.5", "isattribute": true, "poly": )" + poly +
         R"(}, {"id": "20.18", "isattribute": true}]})";
}

// A frame of four points, then a square area inside it.
const std::vector<vec2<int32_t>> kPoints{{0, 0},       {10000, 0},   {10000, 10000}, {0, 10000},
                                         {2000, 2000}, {8000, 2000}, {8000, 8000},   {2000, 8000}};
// Two rings of four points each: first the outer frame, then the inner square.
const std::vector<uint16_t> kRings{4, 4};

class DriveHullTest : public StyleFixture {
 protected:
  // slot_ keeps only style_.get(), so style_ must stay alive while the builder reads it.
  void use(const std::string& poly) {
    style_ = load(styleWith(poly));
    slot_.store(style_.get());
    builder_ = std::make_unique<TileRenderBuilder>(&slot_, nullptr);
  }
  // The fractional centre checks how the overlay picks its origin: 5000.2 gives originX 5001, and
  // 4999.5 gives originY 5000.
  static VXViewState viewAt(float zoom) {
    VXViewState view;
    view.zoom = zoom;
    view.centerX = 5000.2;
    view.centerY = 4999.5;
    return view;
  }

  std::unique_ptr<StyleCollection> style_;
  StyleCollectionSlot slot_;
  std::unique_ptr<TileRenderBuilder> builder_;
};

TEST_F(DriveHullTest, FillAndOutlineFollowTheStyle) {
  const struct {
    const char* poly;
    bool shading;
    bool outline;
  } rows[] = {
      {R"({"fill": {"color": "2F6FDB40"}, "outline": {"color": "2F6FDB", "width": 2}})", true,
       true},
      {R"({"fill": {"color": "2F6FDB40"}})", true, false},
      {R"({"outline": {"color": "2F6FDB", "width": 2}})", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.poly);
    use(row.poly);
    RenderQueue queue;
    buildDriveHullGeometry(*builder_, queue, kPoints, kRings, viewAt(12.0f), 100, 200);
    // dirty is 1 after geometry is built; the bad-input test expects it to stay 0.
    EXPECT_EQ(queue.dirty, 1);
    // The shading takes the fill colour (alpha 0x40), the outline its opaque colour.
    bool shading = false;
    bool outline = false;
    // Items may land in either pending list, so both lists are searched. Shading is a triangle
    // strip with alpha below 0.5; outline is any fully opaque item.
    for (const auto* items : {&queue.pendingFrontItems, &queue.pendingBackItems}) {
      for (const auto& item : *items) {
        shading = shading || (item->primitive == GL_TRIANGLE_STRIP && item->colour.a < 0.5f);
        outline = outline || item->colour.a == 1.0f;
      }
    }
    EXPECT_EQ(shading, row.shading);
    EXPECT_EQ(outline, row.outline);
    if (row.shading) {
      // Assumes the shading is the first front item, with alpha 0x40 / 255, which is about 0.251.
      const auto& shading = *queue.pendingFrontItems.front();
      EXPECT_NEAR(shading.colour.a, 0x40 / 255.0f, 1e-3f);
      EXPECT_GT(shading.count, 0);
    }
  }
}

TEST_F(DriveHullTest, ShortOrMismatchedInputLeavesTheQueueAlone) {
  use(R"({"fill": {"color": "2F6FDB40"}})");
  const std::vector<vec2<int32_t>> four(kPoints.begin(), kPoints.begin() + 4);
  const struct {
    std::vector<vec2<int32_t>> points;
    std::vector<uint16_t> rings;
  } rows[] = {{four, {4}}, {kPoints, {4, 5}}, {kPoints, {4, 3}}, {kPoints, {}}};
  for (const auto& row : rows) {
    RenderQueue queue;
    // Seeded vertices show whether the call wrote to the queue or cleared it.
    queue.vertices = {1.0f, 2.0f};
    buildDriveHullGeometry(*builder_, queue, row.points, row.rings, viewAt(12.0f), 0, 0);
    EXPECT_EQ(queue.vertices, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(queue.dirty, 0);
  }
  // Without a style for the zoom the queue stays as it was too.
  RenderQueue queue;
  buildDriveHullGeometry(*builder_, queue, kPoints, kRings, viewAt(4.0f), 0, 0);
  EXPECT_EQ(queue.dirty, 0);
}

TEST_F(DriveHullTest, OverlayBuildsEachResultOnceWhenOnAndCloseEnough) {
  use(R"({"fill": {"color": "2F6FDB40"}})");
  DriveHullOverlay overlay;
  // Without a route manager nothing is built.
  overlay.setEnabled(true);
  overlay.updateDriveHull(*builder_, viewAt(12.0f));
  EXPECT_EQ(overlay.shownResult(), nullptr);

  auto result = std::make_shared<DriveHullResult>();
  result->points = kPoints;
  result->ringSizes = kRings;
  overlay.setResultSource([&] { return result; });
  overlay.setEnabled(false);
  overlay.updateDriveHull(*builder_, viewAt(12.0f));
  EXPECT_EQ(overlay.shownResult(), nullptr);
  overlay.setEnabled(true);
  // Zoom 5.9 builds nothing, while zoom 12 below does.
  overlay.updateDriveHull(*builder_, viewAt(5.9f));
  EXPECT_EQ(overlay.shownResult(), nullptr);

  overlay.updateDriveHull(*builder_, viewAt(12.0f));
  ASSERT_EQ(overlay.shownResult(), result);
  EXPECT_TRUE(result->built);
  EXPECT_EQ(result->originX, 5001);
  EXPECT_EQ(result->originY, 5000);
  EXPECT_EQ(overlay.queue().dirty, 1);
  // Built once: the next update leaves the queue as it is.
  overlay.queue().vertices.clear();
  overlay.updateDriveHull(*builder_, viewAt(13.0f));
  EXPECT_TRUE(overlay.queue().vertices.empty());
}

TEST_F(DriveHullTest, TheShownAreaAnswersItsBoxAndWhereAPointLies) {
  use(R"({"fill": {"color": "2F6FDB40"}})");
  DriveHullOverlay overlay;
  // The -1 sentinel shows that boundingBox writes nothing when no result is shown.
  int32_t box[4] = {-1, -1, -1, -1};
  EXPECT_FALSE(overlay.boundingBox(box));
  EXPECT_EQ(box[0], -1);
  // 2 is the answer whenever there is no area to test: none shown, hidden, or a result with an
  // error status.
  EXPECT_EQ(overlay.pointToPosition(5000.0, 5000.0), 2);
  auto result = std::make_shared<DriveHullResult>();
  result->points = kPoints;
  result->ringSizes = kRings;
  overlay.setResultSource([&] { return result; });
  overlay.setEnabled(true);
  overlay.updateDriveHull(*builder_, viewAt(12.0f));
  ASSERT_EQ(overlay.shownResult(), result);
  ASSERT_TRUE(overlay.boundingBox(box));
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
  EXPECT_EQ(box[2], 10000);
  EXPECT_EQ(box[3], 10000);
  // The frame's four points are not the outline: only the inner square counts.
  const struct {
    double x;
    double y;
    int answer;
  } points[] = {{5000, 5000, 1}, {2500, 7999, 1}, {1000, 5000, 0}, {9000, 9000, 0}};
  for (const auto& p : points) {
    EXPECT_EQ(overlay.pointToPosition(p.x, p.y), p.answer) << p.x << "," << p.y;
  }
  // Hidden, the area answers nothing; a result with an error neither.
  overlay.setEnabled(false);
  EXPECT_EQ(overlay.pointToPosition(5000.0, 5000.0), 2);
  EXPECT_FALSE(overlay.boundingBox(box));
  overlay.setEnabled(true);
  // A nonzero status marks the result as failed, so the point query answers 2 even though the area
  // is still enabled.
  result->status = 3;
  EXPECT_EQ(overlay.pointToPosition(5000.0, 5000.0), 2);
}

}  // namespace
