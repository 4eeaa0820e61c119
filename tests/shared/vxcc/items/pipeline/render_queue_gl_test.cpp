/*
 * Drives a RenderQueue on a GL thread that SetUp starts, with the shader library set up there and
 * reset in TearDown. Each test body runs inside onGL, so uploads, commits and draws happen on the
 * thread that owns the context. The tests keep the order addPipelineItem, set dirty, commit, then
 * draw. They read FrameCounters after a reset to count the draw calls one draw makes.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/state/FrameCounters.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// Queues committed and drawn on the GL thread: uploads, the swap of item lists, and the
// culled draw of long items with its per-frame counters.
namespace {

class RenderQueueGLTest : public ::testing::Test {
 protected:
  // The scale table is filled before any view is built, because viewAt reads
  // ZoomScaleTable::scale(0). init must report 1 on the GL thread, and FixedPipeline is made
  // current for the draws that follow.
  void SetUp() override {
    ZoomScaleTable::fill();
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    onGL([] {
      ShaderSetup shaders{bundleShaderFolder()};
      ASSERT_EQ(ShaderLibrary::instance().init(shaders), 1);
      ShaderLibrary::instance().useProgram(FixedPipeline);
    });
  }

  // Skipped when SetUp failed to start the thread, since onGL would dereference a null gl.
  void TearDown() override {
    if (gl != nullptr) {
      onGL([] { ShaderLibrary::instance().reset(); });
    }
  }

  // Runs the job on the GL thread and fails the test with the thread's error text when the run
  // does not complete; an ASSERT inside the job only returns from the job.
  template <typename Job>
  void onGL(Job&& job) {
    auto done = gl->run(std::forward<Job>(job));
    ASSERT_TRUE(done.ok()) << done.error();
  }

  std::unique_ptr<platform::GLThread> gl;
};

// A line-strip item whose vertices are 8 bytes apart, so 1024 vertices span exactly the 2048
// floats (8192 bytes) of the first upload.
std::shared_ptr<PipelineItem> lineItem(int32_t count) {
  auto item = std::make_shared<PipelineItem>(GL_LINE_STRIP, 2);
  item->stride = 8;
  item->count = count;
  return item;
}

TEST_F(RenderQueueGLTest, CommitUploadsGrowsAndDropsStaleItems) {
  onGL([] {
    RenderQueue queue;
    queue.vertices.assign(2048, 1.0f);  // 8 KB
    queue.addPipelineItem(lineItem(1024), true);
    queue.dirty = 1;
    // Committed with false, the 8192-byte array goes into a new GL buffer of that size, the item
    // becomes a front item and the CPU-side vertices are emptied.
    queue.commit(false);
    EXPECT_NE(queue.vertexBuffer, 0u);
    EXPECT_EQ(queue.vertexBufferSize, 8192u);
    EXPECT_EQ(queue.frontItems.size(), 1u);
    EXPECT_TRUE(queue.vertices.empty());

    queue.clear();
    queue.vertices.assign(1024, 2.0f);  // 4 KB into the 8 KB buffer
    queue.addPipelineItem(lineItem(512), false);
    queue.dirty = 1;
    const GLuint buffer = queue.vertexBuffer;
    // The 4096 bytes fit the existing 8192-byte buffer, so the same buffer name and size are
    // expected; with true the vertices are also kept in retainedVertices and the item waits in
    // backItems instead of frontItems.
    queue.commit(true);
    EXPECT_EQ(queue.vertexBuffer, buffer);
    EXPECT_EQ(queue.vertexBufferSize, 8192u);
    EXPECT_EQ(queue.retainedVertices.size(), 1024u);
    EXPECT_TRUE(queue.frontItems.empty());
    EXPECT_EQ(queue.backItems.size(), 1u);
    EXPECT_GE(queue.memoryUsage(), 400u + 8192u);

    // A rebuild that produced nothing takes effect: the old lines are gone, the buffer stays.
    queue.clear();
    queue.dirty = 1;
    // With no vertices and no items, a dirty commit still replaces what was in effect and resets
    // dirty to 0.
    queue.commit(false);
    EXPECT_FALSE(queue.hasItemsInEffect());
    EXPECT_EQ(queue.vertexBuffer, buffer);
    EXPECT_EQ(queue.dirty, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    queue.releaseGLBuffers();
    glDeleteBuffers(1, &buffer);
  });
}

// Two parts of one item, 0-99 at x 0-99 and `secondFirst`-199 at x 1000-1099.
void fillTwoParts(RenderQueue& queue, uint32_t secondFirst) {
  // From styleZoom 14 the part ranges are used; 400 floats back the 200 vertices at two floats
  // each.
  queue.styleZoom = 14;
  queue.vertices.assign(400, 0.0f);
  PartRange first;
  first.vertexCount = 100;
  first.box = IntBox(0, 0, 99, 10);
  PartRange second;
  second.firstVertex = secondFirst;
  second.vertexCount = 200 - secondFirst;
  second.box = IntBox(1000, 0, 1099, 10);
  queue.addSegment(first);
  queue.addSegment(second);
}

VXViewState viewAt(float zoom, MercatorBox area) {
  VXViewState view;
  view.zoom = zoom;
  // The zoom-0 table scale is doubled per zoom level, so 14.0 and 13.9 give scales about 7 %
  // apart.
  view.scale = ZoomScaleTable::scale(0) * std::exp2(zoom);
  view.visibleAreas[0] = area;
  return view;
}

TEST_F(RenderQueueGLTest, LongItemsDrawTheirVisiblePartsInFewCalls) {
  onGL([] {
    struct Case {
      uint32_t secondFirst;
      float zoom;
      uint64_t calls;
      int elements;
    };
    DrawTarget target(64, 64);
    // Elements count the vertices drawn: two split parts give 100 + 49 = 149, while a merged or
    // whole draw covers vertices 0 to 199, 200.
    const Case cases[] = {
        {140, 14.0f, 1, 200},  // a gap of 40 merges
        {151, 14.0f, 2, 149},  // a gap of 51 does not
        {151, 13.9f, 1, 200},  // below 14 the whole item
    };
    FrameCounters& counters = FrameCounters::instance();
    for (const Case& c : cases) {
      RenderQueue queue;
      fillTwoParts(queue, c.secondFirst);
      auto item = lineItem(200);
      queue.addPipelineItem(item, true);
      ASSERT_TRUE(item->hasPartIndex);
      queue.dirty = 1;
      queue.commit(false);
      queue.bindBuffers();
      // Reset after commit and binding, so drawCalls holds only this item's draw.
      counters.reset();
      EXPECT_EQ(item->drawVisibleParts(viewAt(c.zoom, MercatorBox{0, 0, 1100, 10}), nullptr),
                c.elements);
      EXPECT_EQ(counters.drawCalls.load(), c.calls) << c.secondFirst << " " << c.zoom;
      queue.releaseGLBuffers();
    }
  });
}

TEST_F(RenderQueueGLTest, ASmallerViewQueriesAgainAndMinimumZoomHolds) {
  onGL([] {
    DrawTarget target(64, 64);
    RenderQueue queue;
    fillTwoParts(queue, 140);
    auto item = lineItem(200);
    queue.addPipelineItem(item, true);
    queue.dirty = 1;
    queue.commit(false);
    // The first draw leaves a cached query box that each later draw is compared with.
    item->drawVisibleParts(viewAt(14.0f, MercatorBox{0, 0, 1099, 399}), nullptr);
    const ItemBox wide = item->queryBox();
    // Inside the cached box, but well under a quarter of it: a new query.
    item->drawVisibleParts(viewAt(14.0f, MercatorBox{0, 0, 99, 99}), nullptr);
    EXPECT_NE(item->queryBox(), wide);
    EXPECT_TRUE(wide.contains(ItemBox(0, 0, 99, 99)));
    // Inside and large enough: the cache stays.
    const ItemBox small = item->queryBox();
    item->drawVisibleParts(viewAt(14.0f, MercatorBox{-20, -20, 110, 110}), nullptr);
    EXPECT_EQ(item->queryBox(), small);

    // The queue's minimum zoom is compared with the view zoom: 14.9 makes no draw call and 15.0
    // makes one, so the bound is inclusive.
    queue.minZoom = 15;
    FrameCounters::instance().reset();
    queue.draw(viewAt(14.9f, MercatorBox{0, 0, 1100, 10}), false, 0, 0, true, nullptr, true, true);
    EXPECT_EQ(FrameCounters::instance().drawCalls.load(), 0u);
    queue.draw(viewAt(15.0f, MercatorBox{0, 0, 1100, 10}), false, 0, 0, true, nullptr, true, true);
    EXPECT_EQ(FrameCounters::instance().drawCalls.load(), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    queue.releaseGLBuffers();
  });
}

}  // namespace
