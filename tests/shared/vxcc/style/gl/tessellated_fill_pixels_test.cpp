/*
 * Checks that tessellated fills drawn as triangle strips cover the right pixels. The first test
 * uses additive blending on a square with a hole, so it can count how many times each pixel was
 * hit. The second draws the Monaco area with the most rings both from the tessellator and from
 * multiRingPolygonToSpans, and requires the same pixels away from the ring edges. Both fills go
 * through drawStrip.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "shared/vxcc/base/geometry/PolygonSpans.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"
#include "tests/shared/vxcc/style/gl/Tessellation.h"

// Tessellated fills drawn through program 0: every pixel is covered once.
namespace {

constexpr int kSide = 256;

// Reads the strip as x, y pairs straight from client memory, so the vertex count is size / 2.
// prepareDraw runs just before the draw call.
void drawStrip(ShaderLibrary& library, const std::vector<float>& strip) {
  glEnableVertexAttribArray(kAttribPosition);
  glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, strip.data());
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
}

using TessellatedFillTest = ShaderLibraryTest;

TEST_F(TessellatedFillTest, SquareWithAHoleCoversEachPixelOnce) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    DrawTarget target(64, 64, {0, 0, 0, 0});
    usePixelProjection(*library, 64, 64);
    // With additive blending and a colour of 0.25, each covering adds 64 to every channel. A pixel
    // covered twice would reach 128 or more.
    glBlendFunc(GL_ONE, GL_ONE);
    library->setColor(0.25f, 0.25f, 0.25f, 0.25f);
    Tessellator tessellator;
    const Tessellation fill = tessellate(
        tessellator,
        {rectangleRing(10, 10, 50, 50, true), rectangleRing(20, 20, 40, 30, false)},
        Tessellator::kWindingNonzero);
    ASSERT_EQ(fill.error, 0);
    drawStrip(*library, fill.strip);
    const auto image = target.read();
    int once = 0;
    int twice = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int value = pixelAt(image, x, y)[0];
        once += value == 64 ? 1 : 0;
        twice += value >= 128 ? 1 : 0;
      }
    }
    // The expected 1400 is the 40 x 40 outer square minus the 20 x 10 hole: 1600 - 200.
    EXPECT_EQ(once, 1400);
    EXPECT_EQ(twice, 0);
  });
}

TEST_F(TessellatedFillTest, MonacoAreaWithTheMostHolesMatchesTheSpanFill) {
  const MonacoShapes shapes = loadMonacoShapes();
  ASSERT_FALSE(shapes.areas.empty()) << "run the monaco_shapes build step";
  const MonacoArea* mostHoles = &shapes.areas.front();
  for (const MonacoArea& area : shapes.areas) {
    if (area.ringSizes.size() > mostHoles->ringSizes.size()) {
      mostHoles = &area;
    }
  }
  MonacoArea area = relativeToMinimumCorner(*mostHoles);
  // Starting at 1 keeps the scale finite when every coordinate is 0.
  int extent = 1;
  for (const auto& point : area.points) {
    extent = std::max({extent, point.x, point.y});
  }
  // In pixels, as floats for the span fill and as doubles for the tessellator.
  const float scale = static_cast<float>(kSide) / static_cast<float>(extent);
  std::vector<vec2<float>> points;
  for (const auto& point : area.points) {
    points.emplace_back(static_cast<float>(point.x) * scale, static_cast<float>(point.y) * scale);
  }
  std::vector<Ring> rings;
  std::size_t start = 0;
  // ringSizes splits the flat point list into consecutive runs, one ring per run.
  for (std::uint16_t size : area.ringSizes) {
    Ring ring;
    for (std::size_t index = start; index < start + size; ++index) {
      ring.push_back({{points[index].x, points[index].y, 0.0}});
    }
    rings.push_back(std::move(ring));
    start += size;
  }
  onGL([&] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    library->setColor(1, 1, 1, 1);
    DrawTarget target(kSide, kSide, {0, 0, 0, 255});
    usePixelProjection(*library, kSide, kSide);
    const Tessellation fill = tessellate(Tessellator::instance(), rings, Tessellator::kWindingOdd);
    ASSERT_EQ(fill.error, 0);
    drawStrip(*library, fill.strip);
    const auto tessellated = target.read();
    target.clear({0, 0, 0, 255});
    std::vector<float> spans;
    multiRingPolygonToSpans(spans, points.data(), static_cast<int>(area.ringSizes.size()),
                            area.ringSizes.data(), 0, nullptr);
    drawStrip(*library, spans);
    const auto reference = target.read();
    int compared = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        bool nearEdge = false;
        int ringStart = 0;
        // Pixels within 1 px of any ring edge are skipped, because the two fills may round edge
        // pixels differently. The last check makes sure at least half the target was still
        // compared.
        for (std::uint16_t size : area.ringSizes) {
          nearEdge = nearEdge || distanceToRing(x + 0.5, y + 0.5, points.data() + ringStart,
                                                size) <= 1.0;
          ringStart += size;
        }
        if (nearEdge) {
          continue;
        }
        ++compared;
        ASSERT_EQ(pixelAt(tessellated, x, y), pixelAt(reference, x, y)) << x << "," << y;
      }
    }
    EXPECT_GT(compared, kSide * kSide / 2);
  });
}

}  // namespace
