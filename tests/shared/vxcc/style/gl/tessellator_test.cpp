/*
 * Unit tests of Tessellator on the CPU, with no GL drawing. They cover how the emit functions turn
 * primitives into one strip, how the winding rules treat holes and a self-crossing star, and
 * whether the filled area matches every Monaco area. They also check that bad coordinates are
 * refused and logged, how error codes are logged and at which level, and that random hostile
 * contours neither crash the tessellator nor produce output outside the input box. Most tests
 * reuse one Tessellator through the tessellate helper, which returns an error code, whether
 * anything was emitted, and the strip.
 */
#include "shared/vxcc/style/gl/Tessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/Tessellation.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Turns the flat buffer into x, y pairs; a trailing odd value is dropped.
std::vector<std::pair<float, float>> verticesOf(const std::vector<float>& strip) {
  std::vector<std::pair<float, float>> vertices;
  for (std::size_t index = 0; index + 1 < strip.size(); index += 2) {
    vertices.emplace_back(strip[index], strip[index + 1]);
  }
  return vertices;
}

// Whether (x, y) lies inside a triangle of the strip.
bool stripCovers(const std::vector<float>& strip, float x, float y) {
  // Each run of three vertices forms one triangle. A point counts as covered only when all three
  // edge tests share a sign, so either winding matches, while points on an edge and degenerate
  // triangles give a zero and never count.
  const auto v = verticesOf(strip);
  for (std::size_t i = 2; i < v.size(); ++i) {
    auto side = [x, y](std::pair<float, float> a, std::pair<float, float> b) {
      return (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first);
    };
    const float s1 = side(v[i - 2], v[i - 1]);
    const float s2 = side(v[i - 1], v[i]);
    const float s3 = side(v[i], v[i - 2]);
    if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0)) {
      return true;
    }
  }
  return false;
}

Ring pentagram(double radius) {
  Ring ring;
  for (int point = 0; point < 5; ++point) {
    // Each step turns by 144 degrees, so the star visits every second corner of a pentagon
    // starting at the top, (0, radius). Its edges cross, and the small central pentagon gets
    // winding 2.
    const double angle = kPi / 2 + point * 4 * kPi / 5;
    ring.push_back({{radius * std::cos(angle), radius * std::sin(angle), 0}});
  }
  return ring;
}

TEST(TessellatorTest, PrimitivesBecomeOneStrip) {
  const std::vector<double> fan = {0, 0, 1, 0, 1, 1, 0, 1};
  std::vector<float> out;
  EXPECT_EQ(Tessellator::emitTrianglesCompact(Tessellator::kTriangleFan, out, fan), 1);
  // Compact output holds x, y pairs. The fan's two triangles are chained with repeated vertices so
  // they fit into one strip, and the first and last vertices are doubled so strips can be joined
  // by degenerate triangles.
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1}));

  out.clear();
  EXPECT_EQ(Tessellator::emitTrianglesCompact(Tessellator::kTriangleStrip, out, {0, 0, 1, 0, 1, 1}),
            1);
  EXPECT_EQ(out.size(), 10u);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 1, 0, 1, 1, 1, 1}));

  // Three sentinel values show that the refused calls below (an odd value count, mode 1, a fan of
  // one and a half vertices) write nothing. An empty input succeeds and also writes nothing.
  out.assign(3, 9.0f);
  EXPECT_EQ(Tessellator::emitTriangles(Tessellator::kTriangles, out, {0, 0, 1, 0, 1, 1, 2}), 0);
  EXPECT_EQ(Tessellator::emitTriangles(1, out, {0, 0, 1, 0}), 0);
  EXPECT_EQ(Tessellator::emitTriangles(Tessellator::kTriangleFan, out, {0, 0, 1}), 0);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(Tessellator::emitTriangles(Tessellator::kTriangles, out, {}), 1);
  EXPECT_EQ(out.size(), 3u);

  out.clear();
  EXPECT_EQ(Tessellator::emitTriangles(Tessellator::kTriangles, out, {1, 2, 3, 4, 5, 6}), 1);
  // The non-compact form writes four floats per vertex, x, y, 0, 0, and likewise doubles the first
  // and last vertices.
  EXPECT_EQ(out, (std::vector<float>{1, 2, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 5, 6, 0, 0}));
}

TEST(TessellatorTest, HolesFollowTheWindingRule) {
  Tessellator tessellator;
  const Ring outer = rectangleRing(0, 0, 40, 40, true);
  const Ring reversedHole = rectangleRing(10, 10, 30, 20, false);
  const Ring sameWayHole = rectangleRing(10, 10, 30, 20, true);
  struct Case {
    Ring hole;
    int rule;
    double area;
  };
  // The outer square is 1600 and the hole 200. A reversed hole has winding 0 under nonzero, which
  // gives 1400. A same-way hole has winding 2, which is even and so a hole under odd (1400), but
  // non-zero and so filled under nonzero (1600).
  const Case cases[] = {{reversedHole, Tessellator::kWindingNonzero, 1400},
                        {sameWayHole, Tessellator::kWindingOdd, 1400},
                        {sameWayHole, Tessellator::kWindingNonzero, 1600}};
  for (const Case& c : cases) {
    const Tessellation result = tessellate(tessellator, {outer, c.hole}, c.rule);
    EXPECT_EQ(result.error, 0);
    EXPECT_TRUE(result.emitted);
    EXPECT_NEAR(stripArea(result.strip, 2), c.area, 1e-6) << c.rule;
  }
}

TEST(TessellatorTest, PentagramCentreDependsOnTheRuleAndCrossingsAreFreed) {
  Tessellator tessellator;
  const Tessellation nonzero = tessellate(tessellator, {pentagram(50)}, Tessellator::kWindingNonzero);
  // The centre has winding 2, so only the nonzero rule fills it. A positive combined-vertex count
  // shows that the crossings produced new vertices.
  EXPECT_TRUE(stripCovers(nonzero.strip, 0.5f, 0.5f));
  EXPECT_GT(tessellator.combinedVertexCount(), 0u);
  const Tessellation odd = tessellate(tessellator, {pentagram(50)}, Tessellator::kWindingOdd);
  EXPECT_FALSE(stripCovers(odd.strip, 0.5f, 0.5f));
  // (0, 40) lies in the top arm, beyond the inner pentagon's corner radius of about 50·cos 72°/cos
  // 36° ≈ 19.1. Its winding is 1, so the odd rule fills it too.
  EXPECT_TRUE(stripCovers(odd.strip, 0.0f, 40.0f));
  {
    // Starting a new polygon must reset the combined-vertex count to 0. The braces end the session
    // before the test returns.
    Tessellator::Session session(tessellator);
    tessellator.beginPolygon();
    EXPECT_EQ(tessellator.combinedVertexCount(), 0u);
    tessellator.endPolygon();
  }
}

TEST(TessellatorTest, MonacoAreasMatchTheirEvenOddArea) {
  const MonacoShapes shapes = loadMonacoShapes();
  ASSERT_FALSE(shapes.areas.empty()) << "run the monaco_shapes build step";
  Tessellator& tessellator = Tessellator::instance();
  for (const MonacoArea& original : shapes.areas) {
    const MonacoArea area = relativeToMinimumCorner(original);
    const Tessellation result = tessellate(tessellator, ringsOf(area), Tessellator::kWindingOdd);
    ASSERT_EQ(result.error, 0) << area.id;
    ASSERT_TRUE(result.emitted) << area.id;
    double expected = 0;
    int start = 0;
    double extent = 0;
    for (std::uint16_t size : area.ringSizes) {
      expected += signedRingArea(area.points.data() + start, size);
      start += size;
    }
    for (const auto& point : area.points) {
      extent = std::max({extent, static_cast<double>(point.x), static_cast<double>(point.y)});
    }
    expected = std::fabs(expected);
    // The tolerance is 0.1% of the area, but never less than a floor that grows with the square of
    // the extent to allow for float rounding in the strip. For example, an extent of 1000 gives a
    // floor of 20 square units.
    const double tolerance = std::max(1e-3 * expected, 1e-5 * 2 * extent * extent);
    EXPECT_NEAR(stripArea(result.strip, 2), expected, tolerance) << area.id;
  }
}

TEST(TessellatorTest, NonFiniteCoordinatesAreRefused) {
  ScratchFolder scratch;
  captureEngineLog(scratch / "logs");
  Tessellator tessellator;
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e38};
  for (double value : values) {
    Ring ring = rectangleRing(0, 0, 10, 10, true);
    // The bad value goes into the second ring while the first ring stays valid, so the whole
    // polygon must be refused, keep no primitives and give an empty strip.
    ring[2][1] = value;
    const Tessellation result =
        tessellate(tessellator, {rectangleRing(20, 20, 30, 30, true), ring},
                   Tessellator::kWindingNonzero);
    EXPECT_EQ(result.error, Tessellator::kCoordTooLarge) << value;
    EXPECT_TRUE(tessellator.primitives().empty()) << value;
    EXPECT_TRUE(result.strip.empty());
    Tessellator::errorCallback(result.error);
  }
  // Each of the four refusals is logged exactly once, through the explicit errorCallback in the
  // loop.
  EXPECT_EQ(countContaining(rendererLogErrors(scratch / "logs"), "ERROR: GLU_TESS_COORD_TOO_LARGE"),
            4);
}

TEST(TessellatorTest, ErrorTextsAndTheirLevels) {
  ScratchFolder scratch;
  captureEngineLog(scratch / "logs");
  // Code 0 must log "NO ERROR" and 100151 must log a warning, both as plain messages. 100156 and
  // the unknown code 99 must appear among the errors.
  Tessellator::errorCallback(0);
  Tessellator::errorCallback(100151);
  Tessellator::errorCallback(100156);
  Tessellator::errorCallback(99);
  const auto errors = rendererLogErrors(scratch / "logs");
  const auto messages = rendererLogMessages(scratch / "logs");
  EXPECT_EQ(countContaining(messages, "NO ERROR\n"), 1);
  EXPECT_EQ(countContaining(messages, "WARNING: GLU_TESS_MISSING_BEGIN_POLYGON\n"), 1);
  EXPECT_EQ(countContaining(errors, "NO ERROR"), 0);
  EXPECT_EQ(countContaining(errors, "WARNING"), 0);
  EXPECT_EQ(countContaining(errors, "ERROR: GLU_TESS_NEED_COMBINE_CALLBACK\n"), 1);
  EXPECT_EQ(countContaining(errors, "ERROR: GLU TESS UNKNOWN\n"), 1);
}

// Random contours of every awkward kind: the tessellator must neither crash nor hang, its
// output must be finite and inside the input's box, and what it refuses carries an error.
TEST(TessellatorTest, SurvivesRandomAndHostileContours) {
  // A fixed seed makes each run draw the same 400 rounds. Kinds: 0 gives rings of 0 to 2 points, 1
  // random rings, 2 random rings with duplicate and collinear points, 3 a self-crossing star, 4
  // several random rings, and 5 a random ring with one coordinate made NaN or infinite.
  std::mt19937 random(977);
  Tessellator tessellator;
  const double scales[] = {1, 1e3, 1e10, 1e30, 1e36, 1e100, 1e200};
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto unit = [&random] { return std::uniform_real_distribution<double>(-1, 1)(random); };
  int refused = 0;
  int drawn = 0;
  for (int round = 0; round < 400; ++round) {
    // Scales of 1e100 and 1e200 push almost every coordinate past 1e37, so these rounds are
    // expected to be refused. 1e36 stays just below that threshold.
    const double scale = scales[pick(0, 6)];
    std::vector<Ring> rings;
    const int kind = pick(0, 5);
    const int ringCount = kind == 4 ? pick(2, 20) : 1;
    for (int r = 0; r < ringCount; ++r) {
      Ring ring;
      // A random point at a large scale lies very close to its bounds, which is why the star is
      // the only contour here built from cos and sin.
      int size = kind == 0 ? pick(0, 2) : pick(3, 40);
      for (int i = 0; i < size; ++i) {
        if (kind == 3) {
          // A self-crossing star.
          const double angle = i * 2 * kPi * 7 / size;
          ring.push_back({{scale * std::cos(angle), scale * std::sin(angle), 0}});
        } else {
          ring.push_back({{scale * unit(), scale * unit(), 0}});
        }
        if (kind == 2 && i % 3 == 0) {
          ring.push_back(ring.back());  // duplicates
          ring.push_back({{ring.back()[0] * 0.5, ring.back()[1] * 0.5, 0}});  // collinear
        }
      }
      rings.push_back(std::move(ring));
    }
    if (kind == 5 && !rings[0].empty()) {
      const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
      rings[0][static_cast<std::size_t>(pick(0, static_cast<int>(rings[0].size()) - 1))]
           [static_cast<std::size_t>(pick(0, 1))] = bad[pick(0, 2)];
    }
    const int rule = pick(0, 1) == 0 ? Tessellator::kWindingOdd : Tessellator::kWindingNonzero;
    bool usable = true;
    double minimum[2] = {INFINITY, INFINITY};
    double maximum[2] = {-INFINITY, -INFINITY};
    for (const Ring& ring : rings) {
      for (const auto& point : ring) {
        for (int axis = 0; axis < 2; ++axis) {
          // `usable` follows the refusal rule that the tests rely on: every coordinate must be
          // finite and smaller than 1e37 in magnitude. The box collected alongside it bounds the
          // output check below.
          usable = usable && std::isfinite(point[axis]) && std::fabs(point[axis]) < 1e37;
          minimum[axis] = std::min(minimum[axis], point[axis]);
          maximum[axis] = std::max(maximum[axis], point[axis]);
        }
      }
    }
    const Tessellation result = tessellate(tessellator, rings, rule);
    if (!usable) {
      EXPECT_EQ(result.error, Tessellator::kCoordTooLarge) << "round " << round;
      EXPECT_TRUE(tessellator.primitives().empty());
      ++refused;
      continue;
    }
    // Errors other than a refusal are accepted here without further checks; only output that was
    // actually produced is tested.
    if (result.error != 0) {
      continue;
    }
    EXPECT_TRUE(result.emitted) << "round " << round;
    for (std::size_t index = 0; index < result.strip.size(); ++index) {
      const float value = result.strip[index];
      const int axis = static_cast<int>(index % 2);
      // The slack allows for float rounding of both the box span and the value itself.
      const double slack = 1e-5 * (maximum[axis] - minimum[axis]) + 1e-6 * std::fabs(value);
      ASSERT_TRUE(std::isfinite(value)) << "round " << round;
      EXPECT_GE(value, minimum[axis] - slack) << "round " << round;
      EXPECT_LE(value, maximum[axis] + slack) << "round " << round;
    }
    ++drawn;
  }
  // These two counts make sure that both the refused path and the drawn path were really
  // exercised.
  EXPECT_GT(refused, 10);
  EXPECT_GT(drawn, 100);

  // One contour of 100,000 points.
  Ring large;
  // A 100,000-point inscribed polygon falls short of π·r² by a relative amount far below the 1e-4
  // tolerance. The rest of the tolerance covers float rounding in the strip.
  for (int i = 0; i < 100000; ++i) {
    const double angle = i * 2 * kPi / 100000;
    large.push_back({{1000 * std::cos(angle), 1000 * std::sin(angle), 0}});
  }
  const Tessellation circle = tessellate(tessellator, {large}, Tessellator::kWindingNonzero);
  EXPECT_EQ(circle.error, 0);
  EXPECT_NEAR(stripArea(circle.strip, 2), kPi * 1000 * 1000, kPi * 1000 * 1000 * 1e-4);
}

}  // namespace
