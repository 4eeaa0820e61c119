/*
 * Tests how PipelineItemSpec::build picks a builder from the spec's kind and flags and fills a
 * queue's pending front and back lists. The tests cover point, line and area items, grouping of
 * parts by width and by offset, and the fading of lines thinner than one unit. The wide-line
 * stream writers are compared with the GL test layer's reference writers, and polyline
 * simplification and hostile inputs are checked. Every build runs without a GL context; items are
 * inspected through copies of the pending lists.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <vector>

#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/lines/PolylineGeometry.h"
#include "shared/vxcc/items/lines/PolylineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/style/gl/LineShaderCodes.h"
#include "tests/shared/vxcc/style/gl/LineStreams.h"

// The builders behind PipelineItemSpec::build and the wide-line streams, without a context.
namespace {

using Points = std::vector<vec2<float>>;

struct Built {
  RenderQueue queue;
  std::vector<std::shared_ptr<PipelineItem>> front;
  std::vector<std::shared_ptr<PipelineItem>> back;
};

std::unique_ptr<Built> build(PipelineItemSpec& spec) {
  auto built = std::make_unique<Built>();
  spec.build(built->queue);
  built->front = built->queue.pendingFrontItems;
  built->back = built->queue.pendingBackItems;
  return built;
}

// Width 4 at scale 2, so builders that scale widths give a scaled width of 8 (checked in the
// dispatcher test).
PipelineItemSpec lineSpec(const Points& points) {
  PipelineItemSpec spec;
  spec.kind = PipelineItemSpec::kLines;
  spec.lineWidth = 4.0f;
  spec.scale = 2.0f;
  spec.fillColour = {1, 0, 0, 1};
  // One part over all points: first index 0, count equal to the number of points.
  spec.addPolylinePart(points, 4.0f, 0.0f, 0, static_cast<int>(points.size()));
  return spec;
}

TEST(PipelineBuildersTest, DispatcherRows) {
  const Points line{{0, 0}, {100, 0}, {100, 100}};
  struct Case {
    const char* name;
    int kind;
    bool wide;
    bool byPartWidth;
    float outline;
    bool textured;
    bool filled;
    std::size_t front;
    std::size_t back;
    GLenum primitive;
    bool polyline;
  };
  // Going by the rows, kind 0 makes one GL_POINTS item. Kind 1 makes lines, adding one back item
  // for an outline unless wide. Kind 2 makes a strip, with a second front item for an outline. An
  // outline without fill gives just a GL_LINES item. Neither fill nor outline, or kind 7, gives
  // nothing.
  const Case cases[] = {
      {"points", 0, true, true, 1, false, true, 1, 0, GL_POINTS, false},
      {"by part width wins over wide", 1, true, true, 1, false, true, 1, 0, GL_LINES, false},
      {"wide ignores the outline", 1, true, false, 1, false, true, 1, 0, GL_TRIANGLES, true},
      {"wide solid strip", 1, true, false, 0, false, true, 1, 0, GL_TRIANGLE_STRIP, true},
      {"lines with outline", 1, false, false, 1, false, true, 1, 1, GL_LINES, false},
      {"textured lines with outline", 1, false, false, 1, true, true, 1, 1, GL_LINES, false},
      {"plain lines", 1, false, false, 0, false, true, 1, 0, GL_LINES, false},
      {"areas", 2, false, false, 0, false, true, 1, 0, GL_TRIANGLE_STRIP, false},
      {"areas with outline", 2, false, false, 1, false, true, 2, 0, GL_TRIANGLE_STRIP, false},
      {"outline only", 2, false, false, 1, false, false, 1, 0, GL_LINES, false},
      {"nothing", 2, false, false, 0, false, false, 0, 0, 0, false},
      {"other kind", 7, false, false, 0, false, true, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    PipelineItemSpec spec = lineSpec(line);
    spec.kind = c.kind;
    spec.wide = c.wide;
    spec.byPartWidth = c.byPartWidth;
    spec.outlineWidth = c.outline;
    spec.textured = c.textured;
    spec.filled = c.filled;
    auto built = build(spec);
    ASSERT_EQ(built->front.size(), c.front) << c.name;
    EXPECT_EQ(built->back.size(), c.back) << c.name;
    if (c.front == 0) {
      continue;
    }
    EXPECT_EQ(built->front[0]->primitive, c.primitive) << c.name;
    // Only the wide rows that are not by-part-width produce PolylineItem objects.
    EXPECT_EQ(dynamic_cast<PolylineItem*>(built->front[0].get()) != nullptr, c.polyline) << c.name;
    // Wide widths are screen widths already, whichever builder runs; the others are scaled.
    EXPECT_EQ(spec.scaledWidth, c.wide ? 4.0f : 8.0f) << c.name;
  }
}

// Both parts go into one points item: 2 + 3 = 5 vertices. Each part adds a queue segment, and
// together they widen the bounds to 0..60.
TEST(PipelineBuildersTest, OnePointsItemCoversAllParts) {
  const Points a{{0, 0}, {10, 0}};
  const Points b{{50, 50}, {60, 50}, {60, 60}};
  PipelineItemSpec spec;
  spec.kind = PipelineItemSpec::kPoints;
  spec.addPolylinePart(a, 1, 0, 0, 2);
  spec.addPolylinePart(b, 1, 0, 0, 3);
  auto built = build(spec);
  ASSERT_EQ(built->front.size(), 1u);
  EXPECT_EQ(built->front[0]->count, 5);
  EXPECT_EQ(built->queue.segments.size(), 2u);
  EXPECT_EQ(built->queue.bounds, ItemBox(0, 0, 60, 60));
}

// Widths 2, 3 and 2 give two items. The two width-2 parts share the first item, with 4 vertices.
// The width-3 item's positions start after them: 4 vertices × 2 floats × sizeof(float) bytes.
TEST(PipelineBuildersTest, EqualWidthsShareOneLineList) {
  const Points line{{0, 0}, {10, 0}};
  PipelineItemSpec spec;
  spec.kind = PipelineItemSpec::kLines;
  spec.byPartWidth = true;
  for (float width : {2.0f, 3.0f, 2.0f}) {
    spec.addPolylinePart(line, width, 0, 0, 2);
  }
  auto built = build(spec);
  ASSERT_EQ(built->front.size(), 2u);
  EXPECT_EQ(built->front[0]->count, 4);
  EXPECT_EQ(built->front[0]->lineWidth, 2.0f);
  EXPECT_EQ(built->front[1]->positionOffset, 4u * 2 * sizeof(float));
}

// Offsets 2, 0 and 2 give two items, with offset 0 first. A two-point strip is 6 vertices, so the
// lone offset-0 part makes 6 and the two offset-2 parts make 12.
TEST(PipelineBuildersTest, WideLinesOfOneGroupPerOffset) {
  const Points line{{0, 0}, {10, 0}};
  PipelineItemSpec spec = lineSpec(line);
  spec.parts.clear();
  spec.wide = true;
  spec.partOffsets = true;
  for (float offset : {2.0f, 0.0f, 2.0f}) {
    spec.addPolylinePart(line, 4.0f, offset, 0, 2);
  }
  auto built = build(spec);
  ASSERT_EQ(built->front.size(), 2u);
  auto* first = dynamic_cast<PolylineItem*>(built->front[0].get());
  auto* second = dynamic_cast<PolylineItem*>(built->front[1].get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->lineOffset, 0.0f);
  EXPECT_EQ(second->lineOffset, 2.0f);
  EXPECT_EQ(first->count, 6);
  EXPECT_EQ(second->count, 12);
}

// A width of 0.5 is drawn 1 wide. The half width moves into the item's colour alpha (0.5), while
// drawColour keeps alpha 1.
TEST(PipelineBuildersTest, ThinLinesFadeAndDrawOneUnitWide) {
  const Points line{{0, 0}, {10, 0}};
  PipelineItemSpec spec = lineSpec(line);
  spec.wide = true;
  spec.lineWidth = 0.5f;
  spec.fillColour = {0, 0, 1, 1};
  auto built = build(spec);
  ASSERT_EQ(built->front.size(), 1u);
  auto* item = dynamic_cast<PolylineItem*>(built->front[0].get());
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(item->colour.a, 0.5f);
  EXPECT_FLOAT_EQ(item->drawColour.a, 1.0f);
  EXPECT_FLOAT_EQ(item->lineWidth, 1.0f);
}

// The streams the builders write equal the GL layer's own test writer, up to the fast
// arctangent's error.
void expectStreamsEqual(const std::vector<float>& built, const std::vector<float>& expected) {
  ASSERT_EQ(built.size(), expected.size());
  for (std::size_t i = 0; i < built.size(); ++i) {
    EXPECT_NEAR(built[i], expected[i], 0.006f) << "value " << i;
  }
}

// The reference writers take LinePoint values, so each point is copied across.
std::vector<LinePoint> asLinePoints(const Points& points) {
  std::vector<LinePoint> out;
  for (const auto& p : points) {
    out.push_back({p.x, p.y});
  }
  return out;
}

TEST(WideLineGeometryTest, StreamsMatchTheLineProgramsWriter) {
  const std::vector<Points> lines = {
      {{20, 20}, {200, 20}},
      {{20, 20}, {120, 40}, {200, 160}, {60, 200}},
      {{40, 128}, {216, 128}, {60, 140}},  // a hairpin
  };
  for (const Points& line : lines) {
    const int n = static_cast<int>(line.size());
    std::vector<float> strip;
    std::vector<float> expectedStrip;
    appendStripVertices(strip, line.data(), n, 2, 0.0f, 0.0f, 0.0f);
    appendStrip(expectedStrip, asLinePoints(line));
    expectStreamsEqual(strip, expectedStrip);

    std::vector<float> caps;
    std::vector<float> expectedCaps;
    // Caps return 12 vertices for every open line here, whatever its point count.
    EXPECT_EQ(appendCapVertices(caps, line.data(), n, 2, 0.0f, 0.0f), 12);
    appendCaps(expectedCaps, asLinePoints(line));
    expectStreamsEqual(caps, expectedCaps);

    std::vector<float> segments;
    std::vector<float> distances;
    std::vector<float> expectedSegments;
    std::vector<float> expectedDistances;
    appendSegmentQuads(segments, &distances, line.data(), n, 2, 0.0f, 0.0f);
    appendSegments(expectedSegments, &expectedDistances, asLinePoints(line),
                   SegmentEnds::BothMarked);
    if (n == 3) {
      // A hairpin's sharp end turn is folded; the writer has no fold.
      continue;
    }
    expectStreamsEqual(segments, expectedSegments);
    expectStreamsEqual(distances, expectedDistances);
  }
}

TEST(WideLineGeometryTest, TwoPointLinesAndHairpins) {
  const Points two{{0, 0}, {100, 0}};
  std::vector<float> strip;
  EXPECT_EQ(appendStripVertices(strip, two.data(), 2, 2, 0.0f, 0, 0), 6);
  std::vector<float> caps;
  appendCapVertices(caps, two.data(), 2, 2, 0, 0);
  std::vector<float> codes;
  // Cap vertices are four floats, the third being a shape code. The twelve codes form two
  // six-vertex caps, one per end.
  for (std::size_t i = 2; i < caps.size(); i += 4) {
    codes.push_back(caps[i]);
  }
  EXPECT_EQ(codes, (std::vector<float>{-2, 2, 4, -2, -4, 4, -1, 1, 3, -1, -3, 3}));

  const Points hairpin{{0, 0}, {100, 0}, {1.5f, 17.4f}};  // about 170 degrees at the turn
  strip.clear();
  // The hairpin's roughly 170-degree turn adds a fold: 3 + 4 + 3 vertices instead of a plain join.
  EXPECT_EQ(appendStripVertices(strip, hairpin.data(), 3, 2, 0.0f, 0, 0), 3 + 4 + 3);

  // A two-point run gets its midpoint: the first segment marks the start, the last the end.
  std::vector<float> segments;
  EXPECT_EQ(appendSegmentQuads(segments, nullptr, two.data(), 2, 2, 0, 0), 12);
  std::vector<float> marks;
  // Segment vertices are eight floats each, the third being the end mark. The two-point run splits
  // at its midpoint into two six-vertex segments.
  for (std::size_t i = 2; i < segments.size(); i += 8) {
    marks.push_back(segments[i]);
  }
  EXPECT_EQ(marks, (std::vector<float>{-9, -9, 3, -9, 3, 3, -2, -2, 4, -2, 4, 4}));
  EXPECT_FLOAT_EQ(segments[16], 50.0f);  // the first segment ends at the midpoint

  // Runs without two distinct points, and closed runs' caps, build nothing.
  const Points same{{5, 5}, {5, 5}, {5, 5}};
  const Points closed{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  std::vector<float> none;
  // Three equal points have no two distinct points, so neither the strip nor the segments are
  // written. The closed run's first and last points match, so it gets no caps.
  EXPECT_EQ(appendStripVertices(none, same.data(), 3, 2, 0.0f, 0, 0), 0);
  EXPECT_EQ(appendSegmentQuads(none, nullptr, same.data(), 3, 2, 0, 0), 0);
  EXPECT_EQ(appendCapVertices(none, closed.data(), 4, 2, 0, 0), 0);
  EXPECT_TRUE(none.empty());
}

TEST(SimplifyPolylineTest, Rules) {
  struct Case {
    const char* name;
    Points input;
    float tolerance;
    Points expected;
  };
  // A point within tolerance of the last kept one replaces it. In the third row, (51, 0.5) is
  // about 1.1 from (50, 0), under 2, so it replaces that point. The last row shows that a run
  // returning to its start keeps only the point that differs.
  const Case cases[] = {
      {"straight run keeps its ends", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 1.0f, {{0, 0}, {30, 0}}},
      {"a turn is kept", {{0, 0}, {50, 0}, {50, 50}}, 2.0f, {{0, 0}, {50, 0}, {50, 50}}},
      {"a near point replaces the last kept", {{0, 0}, {50, 0}, {51, 0.5f}, {51, 50}}, 2.0f,
       {{0, 0}, {51, 0.5f}, {51, 50}}},
      {"all the same", {{3, 3}, {3, 3}, {3, 3}}, 1.0f, {{3, 3}}},
      {"the last point differing from the first", {{3, 3}, {4, 3}, {3, 3}}, 5.0f, {{3, 3}, {4, 3}}},
  };
  for (const Case& c : cases) {
    Points out;
    EXPECT_TRUE(simplifyPolyline(c.input.data(), static_cast<int>(c.input.size()), c.tolerance, out))
        << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
  Points out;
  // A null run of zero points returns false.
  EXPECT_FALSE(simplifyPolyline(nullptr, 0, 1.0f, out));
}

TEST(PipelineBuildersTest, HostileCoordinatesAndRangesBuildSafely) {
  const float nan = std::nanf("");
  const Points hostile{{nan, 0}, {1e30f, -1e30f}, {0, nan}, {5, 5}};
  // Every kind is tried, thin and wide, with NaN and huge coordinates and with part ranges that
  // start past the end, run past the points or are empty. The check is that no item's byte count,
  // count × stride, exceeds the vertex buffer.
  for (int kind : {0, 1, 2}) {
    for (bool wide : {false, true}) {
      PipelineItemSpec spec;
      spec.kind = kind;
      spec.wide = wide;
      spec.lineWidth = 3.0f;
      spec.outlineWidth = 1.0f;
      spec.addPolylinePart(hostile, 1, 0, 0, 4, nullptr, nullptr, 1, nullptr, 0, 0, 0.0f);
      spec.addPolylinePart(hostile, 1, 0, 3, 1);   // first past end
      spec.addPolylinePart(hostile, 1, 0, 0, 99);  // past the points
      spec.addPolylinePart(hostile, 1, 0, 1, 1);   // empty
      RenderQueue queue;
      spec.build(queue);
      for (const auto& item : queue.pendingFrontItems) {
        EXPECT_LE(static_cast<std::size_t>(item->count) * static_cast<std::size_t>(item->stride),
                  queue.vertices.size() * sizeof(float));
      }
    }
  }
}

}  // namespace
