// The host's shapes: which are taken, their bounds and rings, their order, the drawing they
// build and the hit test.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/overlays/shapes/DottedOutline.h"
#include "shared/vxcc/overlays/shapes/DrawableObjectsLayer.h"

namespace {

const GLColor kRed{1.0f, 0.0f, 0.0f, 1.0f};
const GLColor kClear{0.0f, 0.0f, 0.0f, 0.0f};
// Mercator units far from the world's edges, where float rings stay exact.
constexpr double kBase = 1000000.0;

VXCoordinate at(double x, double y) {
  const vec2<double> gps = mercatorToGPS(x, y);
  return VXCoordinate{gps.y, gps.x};
}

// A square of side `side` units with its lower corner at (x, y).
std::vector<VXCoordinate> square(double x, double y, double side) {
  return {at(x, y), at(x + side, y), at(x + side, y + side), at(x, y + side)};
}

int32_t tap(const DrawableObjectsLayer& layer, double x, double y, double scaleProduct = 1.0) {
  const vec2<double> gps = mercatorToGPS(x, y);
  return layer.objectAtLocation(gps.y, gps.x, scaleProduct);
}

TEST(DrawableObjectsTest, ShapesWithNothingToShowOrNoPlaceAreLeftOut) {
  const struct {
    const char* name;
    bool added;
    void (*add)(DrawableObjectsLayer&);
  } cases[] = {
      {"transparent fill, border 21", false,
       [](DrawableObjectsLayer& l) {
         l.addPolygon(1, square(kBase, kBase, 100), kClear, kRed, 21, 0, 0, 0);
       }},
      {"transparent fill, border 20", true,
       [](DrawableObjectsLayer& l) {
         l.addPolygon(1, square(kBase, kBase, 100), kClear, kRed, 20, 0, 0, 0);
       }},
      {"border 0 and a fill", true,
       [](DrawableObjectsLayer& l) {
         l.addPolygon(1, square(kBase, kBase, 100), kRed, kRed, 0, 0, 0, 0);
       }},
      {"no points", false,
       [](DrawableObjectsLayer& l) { l.addPolygon(1, {}, kRed, kRed, 1, 0, 0, 0); }},
      {"one point", false,
       [](DrawableObjectsLayer& l) {
         l.addPolyline(1, {at(kBase, kBase)}, kRed, 4, kRed, 4, 0, 0, 1);
       }},
      {"a coordinate that is not a number", false,
       [](DrawableObjectsLayer& l) {
         auto points = square(kBase, kBase, 100);
         points[2].latitude = std::numeric_limits<double>::quiet_NaN();
         l.addPolygon(1, points, kRed, kRed, 1, 0, 0, 0);
       }},
      {"polyline line 21 wide, no background", false,
       [](DrawableObjectsLayer& l) {
         l.addPolyline(1, square(kBase, kBase, 100), kRed, 21, kClear, 4, 0, 0, 1);
       }},
      {"circle radius 0", false,
       [](DrawableObjectsLayer& l) {
         l.addCircle(1, at(kBase, kBase), 0.0f, 0, kRed, kRed, 1, 0, 0, 0);
       }},
      {"circle radius -5", false,
       [](DrawableObjectsLayer& l) {
         l.addCircle(1, at(kBase, kBase), -5.0f, 0, kRed, kRed, 1, 0, 0, 0);
       }},
      {"circle radius NaN", false,
       [](DrawableObjectsLayer& l) {
         l.addCircle(1, at(kBase, kBase), std::nanf(""), 0, kRed, kRed, 1, 0, 0, 0);
       }},
      {"mask circle centre NaN", false,
       [](DrawableObjectsLayer& l) {
         l.addMaskCircle(1, VXCoordinate{std::numeric_limits<double>::quiet_NaN(), 7.0}, 10.0f, 0,
                         kRed, kRed, 1, 2.0f, 0, 0, 0);
       }},
  };
  for (const auto& c : cases) {
    DrawableObjectsLayer layer;
    c.add(layer);
    EXPECT_EQ(layer.size(), c.added ? 1u : 0u) << c.name;
  }
}

TEST(DrawableObjectsTest, CircleOutlinesTakeTheirSegmentCountsWithinLimits) {
  const struct {
    int asked;
    int used;
  } cases[] = {{-5, 36}, {0, 70}, {5, 36}, {100, 100}, {20000, 18000}};
  for (const auto& c : cases) {
    EXPECT_EQ(DrawableObjectsLayer::outlineSegments(c.asked), c.used) << c.asked;
    DrawableObjectsLayer layer;
    layer.addCircle(1, at(kBase, kBase), 100.0f, c.asked, kClear, kRed, 2, 3, 4, 0);
    ASSERT_EQ(layer.size(), 1u);
    // A dotted outline runs once round and back to its start.
    EXPECT_EQ(layer.objects().front()->dottedPath.size(), static_cast<std::size_t>(c.used + 1));
  }
  // The fill fan's rim gives the circle's outline and bounds of ± trunc(2r) / 2.
  DrawableObjectsLayer layer;
  layer.addCircle(2, at(kBase, kBase), 100.0f, 0, kRed, kClear, 1, 0, 0, 0);
  const auto circle = layer.objects().front();
  EXPECT_EQ(circle->outlinePoints.size(), 70u);
  EXPECT_EQ(circle->maxX - circle->minX, 2 * (238 / 2));
  EXPECT_EQ(tap(layer, kBase + 100, kBase), 2);
  EXPECT_EQ(tap(layer, kBase + 130, kBase), 0);
}

TEST(DrawableObjectsTest, AReusedIdentifierMovesToTheTopAndTapsAnswerTheTopmost) {
  DrawableObjectsLayer layer;
  EXPECT_FALSE(layer.addPolygon(1, square(kBase, kBase, 100), kRed, kClear, 0, 0, 0, 0));
  EXPECT_FALSE(layer.addPolygon(2, square(kBase + 50, kBase, 100), kRed, kClear, 0, 0, 0, 0));
  EXPECT_EQ(tap(layer, kBase + 75.5, kBase + 50.5), 2);
  EXPECT_TRUE(layer.addPolygon(1, square(kBase, kBase, 100), kRed, kClear, 0, 0, 0, 0));
  ASSERT_EQ(layer.size(), 2u);
  EXPECT_EQ(layer.objects().back()->id, 1);
  EXPECT_EQ(tap(layer, kBase + 75.5, kBase + 50.5), 1);
  EXPECT_EQ(tap(layer, kBase + 125.5, kBase + 50.5), 2);
  EXPECT_EQ(tap(layer, kBase + 300.5, kBase + 50.5), 0);
  EXPECT_FALSE(layer.remove(9));
  EXPECT_TRUE(layer.remove(1));
  EXPECT_EQ(tap(layer, kBase + 75.5, kBase + 50.5), 2);
  layer.clear();
  EXPECT_EQ(layer.size(), 0u);
}

TEST(DrawableObjectsTest, PolylinesAreHitWithinHalfTheirWidestLine) {
  DrawableObjectsLayer layer;
  layer.addPolyline(3, {at(kBase, kBase), at(kBase + 1000, kBase)}, kRed, 4, kClear, 0, 0, 0, 1);
  ASSERT_EQ(layer.size(), 1u);
  // Width 4 counts as 30: 15 units each side at a scale product of 1, 7.5 at 2.
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 14.5), 3);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 16.5), 0);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 7.5, 2.0), 3);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 9.5, 2.0), 0);
  // Beyond an end the distance is to the end point.
  EXPECT_EQ(tap(layer, kBase + 1010.5, kBase + 0.5), 3);
  EXPECT_EQ(tap(layer, kBase + 1012.5, kBase + 12.5), 0);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 14.5, std::nan("")), 0);
}

TEST(DrawableObjectsTest, MasksAreHitBetweenTheirRings) {
  DrawableObjectsLayer layer;
  layer.addMaskPolygon(4, square(kBase, kBase, 100), kRed, kClear, 0, 2.0f, 0, 0, 0);
  ASSERT_EQ(layer.size(), 1u);
  // The outer ring is the square scaled by 2 about its centre: (-50 .. 150).
  EXPECT_EQ(tap(layer, kBase + 50.5, kBase + 50.5), 0);
  EXPECT_EQ(tap(layer, kBase - 25.5, kBase + 50.5), 4);
  EXPECT_EQ(tap(layer, kBase - 75.5, kBase + 50.5), 0);

  // Without a scale a visible mask reaches the world's edges; only its polygon is hit.
  DrawableObjectsLayer world;
  world.addMaskPolygon(5, square(kBase, kBase, 100), kRed, kClear, 0, 0.0f, 0, 0, 0);
  const auto mask = world.objects().front();
  EXPECT_EQ(mask->minX, 0);
  EXPECT_EQ(mask->maxX, kMercatorWorldSize);
  EXPECT_TRUE(mask->outerRing.empty());
  EXPECT_EQ(tap(world, kBase + 50.5, kBase + 50.5), 5);
  EXPECT_EQ(tap(world, kBase + 150.5, kBase + 50.5), 0);
}

TEST(DrawableObjectsTest, AMillionPointsAreTakenAndTested) {
  std::vector<VXCoordinate> points;
  points.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) {
    const double angle = 2.0 * M_PI * i / 1000000.0;
    points.push_back(at(kBase + 5000.0 * std::cos(angle), kBase + 5000.0 * std::sin(angle)));
  }
  DrawableObjectsLayer layer;
  layer.addPolygon(6, points, kRed, kClear, 0, 0, 0, 0);
  ASSERT_EQ(layer.size(), 1u);
  EXPECT_EQ(tap(layer, kBase + 0.5, kBase + 0.5), 6);
  EXPECT_EQ(tap(layer, kBase + 4990.5, kBase + 4990.5), 0);
}

// Whether a pending triangle strip of the queue covers (x, y), relative to the origin.
bool fillCovers(const RenderQueue& queue, double x, double y) {
  const auto side = [](const float* a, const float* b, double px, double py) {
    return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
  };
  for (const auto& item : queue.pendingFrontItems) {
    if (item->primitive != GL_TRIANGLE_STRIP) {
      continue;
    }
    for (int32_t i = item->firstVertex; i + 2 < item->firstVertex + item->count; ++i) {
      const float* a = &queue.vertices[2 * static_cast<std::size_t>(i)];
      const float* b = a + 2;
      const float* c = a + 4;
      const double d1 = side(a, b, x, y);
      const double d2 = side(b, c, x, y);
      const double d3 = side(c, a, x, y);
      const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
      const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
      if (!(negative && positive) && (d1 != 0 || d2 != 0 || d3 != 0)) {
        return true;
      }
    }
  }
  return false;
}

std::size_t pendingItems(const RenderQueue& queue) {
  return queue.pendingFrontItems.size() + queue.pendingBackItems.size();
}

TEST(DrawableObjectsTest, ShapesBuildTheirFillsAndLinesWhenAdded) {
  DrawableObjectsLayer layer;
  const GLColor half{1.0f, 0.0f, 0.0f, 0.5f};
  layer.addPolygon(1, square(kBase, kBase, 100), half, kRed, 4, 0, 0, 0);
  layer.addCircle(2, at(kBase, kBase), 100.0f, 0, half, kClear, 1, 0, 0, 0);
  layer.addPolyline(3, {at(kBase, kBase), at(kBase + 500, kBase)}, kRed, 6, half, 10, 0, 0, 0);
  const auto shapes = layer.objects();
  ASSERT_EQ(shapes.size(), 3u);

  const DrawableObject& polygon = *shapes[0];
  ASSERT_EQ(polygon.fillQueue.pendingFrontItems.size(), 1u);
  const PipelineItem& fill = *polygon.fillQueue.pendingFrontItems.front();
  EXPECT_EQ(fill.primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
  EXPECT_EQ(fill.colour.a, 0.5f);
  EXPECT_TRUE(fillCovers(polygon.fillQueue, 50.5, 50.5));
  EXPECT_FALSE(fillCovers(polygon.fillQueue, 150.5, 50.5));
  // The border is a wide line of its own width in screen points.
  ASSERT_EQ(pendingItems(polygon.outlineQueue), 1u);
  EXPECT_EQ(DrawableObjectGeometry::firstItemWidth(polygon.outlineQueue), 4.0f);

  // The circle's fan: its centre and 71 rim points; no outline was asked for.
  const DrawableObject& circle = *shapes[1];
  ASSERT_EQ(circle.fillQueue.pendingFrontItems.size(), 1u);
  EXPECT_EQ(circle.fillQueue.pendingFrontItems.front()->primitive,
            static_cast<GLenum>(GL_TRIANGLE_FAN));
  EXPECT_EQ(circle.fillQueue.pendingFrontItems.front()->count, 72);
  EXPECT_EQ(pendingItems(circle.outlineQueue), 0u);

  // The line and its background, and what the line queue records of its widths.
  const DrawableObject& polyline = *shapes[2];
  EXPECT_EQ(DrawableObjectGeometry::firstItemWidth(polyline.fillQueue), 6.0f);
  EXPECT_EQ(DrawableObjectGeometry::firstItemWidth(polyline.outlineQueue), 10.0f);
  EXPECT_EQ(polyline.fillQueue.buildScale, 1.0f);
  EXPECT_EQ(polyline.fillQueue.styleZoom, 17);
  EXPECT_EQ(polyline.fillQueue.styleRecords, std::vector<float>(20, 3.0f));
  EXPECT_FALSE(polyline.hasDottedOutline());
}

TEST(DrawableObjectsTest, MasksFillBetweenTheirRingsOrToTheWorldsEdge) {
  DrawableObjectsLayer layer;
  const GLColor shade{0.0f, 0.0f, 0.0f, 0.5f};
  layer.addMaskPolygon(1, square(kBase, kBase, 100), shade, kClear, 0, 2.0f, 0, 0, 0);
  layer.addMaskPolygon(2, square(kBase, kBase, 100), shade, kClear, 0, 0.0f, 0, 0, 0);
  layer.addMaskCircle(3, at(kBase, kBase), 100.0f, 0, shade, kClear, 0, 2.0f, 0, 0, 0);
  layer.addMaskCircle(4, at(kBase, kBase), 100.0f, 0, shade, kClear, 0, 0.0f, 0, 0, 0);
  const auto masks = layer.objects();
  ASSERT_EQ(masks.size(), 4u);
  // Scale 2 about the square's centre: the band from -50 to 150.
  EXPECT_FALSE(fillCovers(masks[0]->fillQueue, 50.5, 50.5));
  EXPECT_TRUE(fillCovers(masks[0]->fillQueue, -25.5, 50.5));
  EXPECT_FALSE(fillCovers(masks[0]->fillQueue, -75.5, 50.5));
  EXPECT_FALSE(fillCovers(masks[1]->fillQueue, 50.5, 50.5));
  EXPECT_TRUE(fillCovers(masks[1]->fillQueue, -500000.5, 7000000.5));
  // Radius 100 is 119.2 units; the outer circle twice that.
  EXPECT_FALSE(fillCovers(masks[2]->fillQueue, 0.5, 0.5));
  EXPECT_TRUE(fillCovers(masks[2]->fillQueue, 180.5, 0.5));
  EXPECT_FALSE(fillCovers(masks[2]->fillQueue, 300.5, 0.5));
  EXPECT_FALSE(fillCovers(masks[3]->fillQueue, 0.5, 0.5));
  EXPECT_TRUE(fillCovers(masks[3]->fillQueue, 3000000.5, -900000.5));
}

TEST(DrawableObjectsTest, BadDashesAndMaskScalesAreTakenSafely) {
  const float inf = std::numeric_limits<float>::infinity();
  // Outlines: dotted only with a positive dash and gap, else solid.
  const struct {
    int length;
    int spacing;
    bool dotted;
  } dashes[] = {{6, 6, true}, {-6, 6, false}, {6, -6, false}, {0, 1, false}, {1, 0, false}};
  for (const auto& d : dashes) {
    DrawableObjectsLayer layer;
    layer.addPolygon(1, square(kBase, kBase, 100), kClear, kRed, 2, d.length, d.spacing, 0);
    ASSERT_EQ(layer.size(), 1u);
    const DrawableObject& shape = *layer.objects().front();
    EXPECT_EQ(shape.hasDottedOutline(), d.dotted) << d.length << " " << d.spacing;
    EXPECT_EQ(pendingItems(shape.outlineQueue), d.dotted ? 0u : 1u) << d.length << " " << d.spacing;
  }
  // Mask scales: not finite counts as 0 (the world); the rest build finite geometry.
  const struct {
    float scale;
    bool world;
  } scales[] = {{std::nanf(""), true}, {inf, true}, {-inf, true}, {-2.0f, false}, {1e30f, false}};
  for (const auto& m : scales) {
    DrawableObjectsLayer layer;
    layer.addMaskPolygon(1, square(kBase, kBase, 100), kRed, kRed, 2, m.scale, 0, 0, 0);
    layer.addMaskCircle(2, at(kBase, kBase), 1e10f, 0, kRed, kRed, 2, m.scale, 3, 3, 0);
    ASSERT_EQ(layer.size(), 2u) << m.scale;
    const auto shapes = layer.objects();
    EXPECT_EQ(shapes[0]->outerRing.empty(), m.world) << m.scale;
    for (const auto& shape : shapes) {
      for (const float v : shape->fillQueue.vertices) {
        ASSERT_TRUE(std::isfinite(v)) << m.scale;
      }
    }
  }
}

TEST(DrawableObjectsTest, DottedOutlinesLayScreenSizedDashesPerScale) {
  const std::vector<vec2<float>> path{{0.0f, 0.0f}, {120.0f, 0.0f}};
  DottedOutline outline;
  DottedOutline::Pattern pattern;
  pattern.paths[0] = &path;
  pattern.dashLength = 6.0f;
  pattern.gapLength = 6.0f;
  pattern.width = 4.0f;
  pattern.colour = kRed;
  // At map scale 0.5 a dash and a gap are 12 units each and the quads 8 wide.
  outline.update(pattern, 0.5f);
  EXPECT_EQ(outline.quadCount(), 5u);
  const std::vector<float>& quads = outline.queue().vertices;
  ASSERT_EQ(quads.size(), 5u * 12u);
  EXPECT_FLOAT_EQ(quads[0], 0.0f);
  EXPECT_FLOAT_EQ(quads[1], 4.0f);
  EXPECT_FLOAT_EQ(quads[3], -4.0f);
  EXPECT_FLOAT_EQ(quads[4], 12.0f);
  EXPECT_FLOAT_EQ(quads[12], 24.0f);
  // Twice the scale, twice the dashes, each half as long.
  outline.update(pattern, 1.0f);
  EXPECT_EQ(outline.quadCount(), 10u);
  // A scale that is no number leaves nothing to draw.
  outline.update(pattern, std::nanf(""));
  EXPECT_EQ(outline.quadCount(), 0u);
  EXPECT_TRUE(outline.queue().vertices.empty());

  // More than a million dashes: the path is laid whole, one quad per piece.
  const std::vector<vec2<float>> ring =
      DrawableObjectGeometry::circleRing(4.0e6f, DrawableObjectsLayer::kMaxSegments, true);
  pattern.paths[0] = &ring;
  outline.update(pattern, 2.0f);
  EXPECT_EQ(outline.quadCount(), static_cast<std::size_t>(DrawableObjectsLayer::kMaxSegments));
}

TEST(DrawableObjectsTest, APolylinesHitWidthIsItsWidestBuiltLineInPixels) {
  DrawableObjectsLayer layer;
  layer.addPolyline(3, {at(kBase, kBase), at(kBase + 1000, kBase)}, kRed, 4, kRed, 20, 0, 0, 1);
  ASSERT_EQ(layer.size(), 1u);
  EXPECT_EQ(layer.objects().front()->builtLineWidth, 20.0f);
  // 20 points at density 2 are 40 pixels: 20 units each side at a scale product of 1.
  const vec2<double> near = mercatorToGPS(kBase + 500.5, kBase + 19.5);
  const vec2<double> far = mercatorToGPS(kBase + 500.5, kBase + 21.5);
  EXPECT_EQ(layer.objectAtLocation(near.y, near.x, 1.0, 2.0), 3);
  EXPECT_EQ(layer.objectAtLocation(far.y, far.x, 1.0, 2.0), 0);
  // At density 1 the 20 pixels fall below the minimum of 30.
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 14.5), 3);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 16.5), 0);
  // A dotted background is not built with the shape: only the line's 4 points count.
  layer.addPolyline(3, {at(kBase, kBase), at(kBase + 1000, kBase)}, kRed, 4, kRed, 20, 6, 6, 1);
  EXPECT_EQ(layer.objects().front()->builtLineWidth, 4.0f);
}

}  // namespace
