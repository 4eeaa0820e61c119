/*
 * Checks what the solid wide-line shader programs draw, pixel by pixel, by reading back the render
 * target. Every test calls draw, which runs on the GL thread and does the setup in order: it loads
 * the shader library, makes a target, sets a pixel projection and an opaque red colour, then runs
 * the test body. A body draws in one of two ways. segmentLine sends a segment stream through one
 * program. stripLine sends a strip through SquareLine and then a cap stream through LineCap. Each
 * helper selects its program and then writes that program's uniforms. Results are compared against
 * an IdealShape, or against single pixels or rows where a shape cannot express the rule.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shared/vxcc/style/gl/LineShaderCodes.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

// Solid wide lines (programs 3, 4, 6 and 7) drawn from the test's own streams into a 256 x 256
// target in pixels, scale 1, antialiasing 0.75 px. Pixel centres at least 1 px inside the ideal
// shape must read the body colour exactly, at least 1 px outside the background exactly.
namespace {

// Width and height of every target in this file, and the size handed to usePixelProjection, so one
// unit of line geometry is one pixel.
constexpr int kSide = 256;
const RGBA kBlack = {0, 0, 0, 255};
const RGBA kRed = {255, 0, 0, 255};
constexpr float kPi = 3.14159265358979f;

// Defaults are a half width of 10 px, a round join, no caps, no outline and no offset. segmentLine
// packs the first four fields into the four floats of kSlotUniforms.
struct LineStyle {
  float halfWidth = 10.0f;
  float join = kJoinRound;
  float startCap = kCapNone;
  float endCap = kCapNone;
  float outlineWidth = 0.0f;
  float offset = 0.0f;
};

// A polyline from `start` heading east, turning by `degrees` (left positive) at `anchor`.
std::vector<LinePoint> bend(LinePoint anchor, float degrees, float leg) {
  // Degrees become radians so the third point lies at `leg` along the turned heading. For anchor
  // (128.3, 100.6), 90 degrees and leg 70, the points are (58.3, 100.6), the anchor, and (128.3,
  // 170.6).
  const float turn = degrees * kPi / 180.0f;
  return {{anchor.x - leg, anchor.y},
          anchor,
          {anchor.x + leg * std::cos(turn), anchor.y + leg * std::sin(turn)}};
}

class SolidLinesTest : public ShaderLibraryTest {
 protected:
  // Takes any callable so each test can capture its own locals. The ASSERT inside the GL lambda
  // only ends that lambda, so the body is skipped when the library fails to load. A body may
  // override the red colour before drawing, as the half-transparent test does.
  template <typename Body>
  void draw(Body body, RGBA clear = kBlack) {
    onGL([&] {
      ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
      DrawTarget target(kSide, kSide, clear);
      usePixelProjection(*library, kSide, kSide);
      library->setColor(1, 0, 0, 1);
      body(target);
    });
  }

  // Uses a scale of 1 and an opaque black outline colour, so a non-zero outlineWidth shows as
  // black beside the body. `ends` chooses which segment ends carry cap marks; the end-cap test
  // shows that an end cap appears only when the last segment is marked.
  void segmentLine(int kind, const std::vector<LinePoint>& points, SegmentEnds ends,
                   const LineStyle& style) {
    library->useProgram(kind);
    setUniform(*library, kSlotUniforms, {style.halfWidth, style.join, style.startCap, style.endCap});
    setUniform(*library, kSlotScale, {1.0f});
    setUniform(*library, kSlotOutlineWidth, {style.outlineWidth});
    setUniform(*library, kSlotOutlineColor, {0.0f, 0.0f, 0.0f, 1.0f});
    setUniform(*library, kSlotLineOffset, {style.offset});
    std::vector<float> stream;
    appendSegments(stream, nullptr, points, ends);
    drawSegmentStream(*library, stream);
  }

  // All parts are appended to one strip buffer and one cap buffer first, so the strip goes out in
  // a single draw and the caps in another. Outline uniforms are never set on this path.
  void stripLine(const std::vector<std::vector<LinePoint>>& parts, const LineStyle& style) {
    std::vector<float> strip;
    std::vector<float> caps;
    for (const auto& part : parts) {
      appendStrip(strip, part);
      appendCaps(caps, part);
    }
    library->useProgram(SquareLine);
    setUniform(*library, kSlotUniforms, {style.halfWidth, 0.0f});
    setUniform(*library, kSlotScale, {1.0f});
    setUniform(*library, kSlotLineOffset, {style.offset});
    drawStripStream(*library, strip, false);
    library->useProgram(LineCap);
    setUniform(*library, kSlotUniforms, {style.halfWidth, style.startCap, style.endCap});
    setUniform(*library, kSlotScale, {1.0f});
    setUniform(*library, kSlotLineOffset, {style.offset});
    drawCapStream(*library, caps);
  }

  // countRuleBreaks returns how many pixels break the inside or outside rule, and fills `report`
  // with them so a failure names the pixels.
  void expectShape(const platform::RGBAImage& image, const IdealShape& shape, RGBA inside,
                   RGBA outside = kBlack) {
    std::string report;
    EXPECT_EQ(countRuleBreaks(image, shape, inside, outside, &report), 0) << report;
  }
};

// A straight line has no joins, so the mitre join and limit 100 passed to the ideal shape cannot
// change its outline; only the caps differ between the three runs.
TEST_F(SolidLinesTest, StripCapsAreNothingHalfDiscsOrHalfSquares) {
  const std::vector<LinePoint> line = {{64, 128}, {192, 128}};
  for (int cap : {kCapNone, kCapRound, kCapSquare}) {
    SCOPED_TRACE("cap " + std::to_string(cap));
    draw([&](DrawTarget& target) {
      LineStyle style;
      style.halfWidth = 8;
      style.startCap = static_cast<float>(cap);
      style.endCap = static_cast<float>(cap);
      stripLine({line}, style);
      expectShape(target.read(), polylineShape(line, 8, kJoinMiter, 100, cap, cap), kRed);
    });
  }
}

// Both parts go through one stripLine call. The check is written out by hand because a pixel must
// be red if it is inside either part, but black only if it is outside both; expectShape takes a
// single shape.
TEST_F(SolidLinesTest, StitchedStripPartsLeaveNothingBetweenThem) {
  const std::vector<LinePoint> first = {{40, 200}, {200, 200}};
  const std::vector<LinePoint> second = {{40, 60}, {120, 60}, {120, 140}};
  draw([&](DrawTarget& target) {
    LineStyle style;
    style.halfWidth = 8;
    stripLine({first, second}, style);
    IdealShape shape = polylineShape(first, 8, kJoinMiter, 100, kCapNone, kCapNone);
    const IdealShape bent = polylineShape(second, 8, kJoinMiter, 100, kCapNone, kCapNone);
    const auto image = target.read();
    std::string report;
    int breaks = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const bool inside = shape.insideByOnePixel(x, y) || bent.insideByOnePixel(x, y);
        const bool outside = shape.outsideByOnePixel(x, y) && bent.outsideByOnePixel(x, y);
        const RGBA pixel = pixelAt(image, x, y);
        if ((inside && pixel != kRed) || (outside && pixel != kBlack)) {
          report += std::to_string(x) + "," + std::to_string(y) + " ";
          ++breaks;
        }
      }
    }
    EXPECT_EQ(breaks, 0) << report;
  });
}

TEST_F(SolidLinesTest, JoinsMitreWithinTheLimitAndBevelBeyondIt) {
  // Anchors off the pixel grid, so no pixel centre lies on a join's bisector.
  const LinePoint anchor{128.3f, 100.6f};
  for (float join : {1.0f, 2.0f, 3.0f}) {
    for (float degrees : {90.0f, 120.0f, 135.0f, -90.0f}) {
      SCOPED_TRACE("join " + std::to_string(join) + " turn " + std::to_string(degrees));
      draw([&](DrawTarget& target) {
        LineStyle style;
        style.join = join;
        const auto points = bend(anchor, degrees, 70);
        segmentLine(SolidLine, points, SegmentEnds::FirstMarked, style);
        expectShape(target.read(),
                    polylineShape(points, 10, static_cast<int>(join), 2.5f, kCapNone, kCapNone),
                    kRed);
      });
    }
  }
}

TEST_F(SolidLinesTest, OuterBisectorPixelShowsRoundAndMiterButNotBevel) {
  const LinePoint anchor{128.3f, 100.6f};
  // The 90 degree left turn's outer bisector points down and right.
  const float outward = -kPi / 4.0f;
  const int x = static_cast<int>(anchor.x + 8.5f * std::cos(outward));
  const int y = static_cast<int>(anchor.y + 8.5f * std::sin(outward));
  for (float join : {1.0f, 2.0f, 3.0f}) {
    draw([&](DrawTarget& target) {
      LineStyle style;
      style.join = join;
      segmentLine(SolidLine, bend(anchor, 90, 70), SegmentEnds::FirstMarked, style);
      const RGBA pixel = pixelAt(target.read(), x, y);
      // Join 3 is the one expected to leave this pixel at the background colour; joins 1 and 2
      // must cover it.
      EXPECT_EQ(pixel, join == 3.0f ? kBlack : kRed) << "join " << join;
    });
  }
}

TEST_F(SolidLinesTest, OnlyAMarkedLastSegmentGetsTheEndCap) {
  const std::vector<LinePoint> points = {{60.3f, 90.6f}, {140.3f, 90.6f}, {190.3f, 160.6f}};
  for (SegmentEnds ends : {SegmentEnds::BothMarked, SegmentEnds::FirstMarked}) {
    draw([&](DrawTarget& target) {
      LineStyle style;
      style.startCap = kCapRound;
      style.endCap = kCapRound;
      segmentLine(SolidLine, points, ends, style);
      // With FirstMarked the line must still show its round start cap, but end with no cap at all.
      const int endCap = ends == SegmentEnds::BothMarked ? kCapRound : kCapNone;
      expectShape(target.read(), polylineShape(points, 10, kJoinRound, 2.5f, kCapRound, endCap),
                  kRed);
    });
  }
}

TEST_F(SolidLinesTest, OutlineLiesOutsideTheBody) {
  const RGBA blue = {0, 0, 255, 255};
  // The clear colour is blue, so the black outline can be told apart from the background.
  draw(
      [&](DrawTarget& target) {
        LineStyle style;
        style.halfWidth = 8;
        style.outlineWidth = 3;
        segmentLine(SolidLine, {{20, 128}, {236, 128}}, SegmentEnds::FirstMarked, style);
        const auto image = target.read();
        for (int y = 100; y < 156; ++y) {
          // Distance of the pixel centre from the centre line at y = 128. The body reaches 8 px
          // and the outline runs from 8 to 11 px. The bands from 7 to 9 px and from 10 to 12 px
          // are left unchecked because the 0.75 px antialiasing can blend colours there.
          const float distance = std::fabs(static_cast<float>(y) + 0.5f - 128.0f);
          const RGBA pixel = pixelAt(image, 100, y);
          if (distance <= 7.0f) {
            EXPECT_EQ(pixel, kRed) << y;
          } else if (distance >= 9.0f && distance <= 10.0f) {
            EXPECT_EQ(pixel, kBlack) << y;
          } else if (distance >= 12.0f) {
            EXPECT_EQ(pixel, blue) << y;
          }
        }
      },
      blue);
}

// Twelve small bends are drawn at half alpha: three join kinds in rows 70 px apart, four turns in
// columns 60 px apart. Each bend has both ends capped, so joins and caps overlap their segments.
// One blend of half-alpha red over black gives a red channel near 128. Any pixel blended twice
// would rise well above the 129 limit, and the lit count proves that something was drawn.
TEST_F(SolidLinesTest, HalfTransparentLinesBlendOnceEvenAtJoins) {
  draw([&](DrawTarget& target) {
    library->setColor(1, 0, 0, 0.5f);
    float y = 30.6f;
    for (float join : {1.0f, 2.0f, 3.0f}) {
      float x = 40.3f;
      for (float degrees : {45.0f, 90.0f, 135.0f, -120.0f}) {
        LineStyle style;
        style.join = join;
        style.halfWidth = 6;
        style.startCap = kCapRound;
        style.endCap = kCapSquare;
        segmentLine(SolidLine, bend({x, y}, degrees, 20), SegmentEnds::BothMarked, style);
        x += 60.0f;
      }
      y += 70.0f;
    }
    const auto image = target.read();
    int lit = 0;
    for (int py = 0; py < kSide; ++py) {
      for (int px = 0; px < kSide; ++px) {
        const RGBA pixel = pixelAt(image, px, py);
        EXPECT_LE(pixel[0], 129) << px << "," << py;
        lit += pixel[0] > 0 ? 1 : 0;
      }
    }
    EXPECT_GT(lit, 1000);
  });
}

TEST_F(SolidLinesTest, OffsetMovesTheBodyTowardsThePlusSide) {
  // Travelling east, the +1 side is south: the body moves down by 6 px.
  const std::vector<LinePoint> line = {{40.3f, 128.0f}, {216.3f, 128.0f}};
  const std::vector<LinePoint> moved = {{40.3f, 122.0f}, {216.3f, 122.0f}};
  // Both drawing paths must honour kSlotLineOffset in the same way, so they are checked against
  // the same shifted ideal line.
  for (int kind : {SolidLine, SquareLine}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    draw([&](DrawTarget& target) {
      LineStyle style;
      style.halfWidth = 4;
      style.offset = 6;
      if (kind == SolidLine) {
        segmentLine(kind, line, SegmentEnds::FirstMarked, style);
      } else {
        stripLine({line}, style);
      }
      expectShape(target.read(), polylineShape(moved, 4, kJoinRound, 2.5f, kCapNone, kCapNone),
                  kRed);
    });
  }
}

TEST_F(SolidLinesTest, BlendProgramMultipliesWhatLiesBelow) {
  const RGBA grey = {128, 128, 128, 255};
  for (int kind : {SolidLineBlend, SolidLine}) {
    draw(
        [&](DrawTarget& target) {
          // Makes sure the two kinds really are different programs; otherwise the comparison below
          // would prove nothing.
          ASSERT_NE(library->program(SolidLineBlend), library->program(SolidLine));
          LineStyle style;
          segmentLine(kind, {{40, 128}, {216, 128}}, SegmentEnds::FirstMarked, style);
          const RGBA pixel = pixelAt(target.read(), 128, 128);
          // Over a grey of 128, multiplying by opaque red keeps the red channel near 128 and
          // zeroes green and blue. The plain program covers the grey with pure red.
          if (kind == SolidLineBlend) {
            EXPECT_NEAR(pixel[0], 128, 1);
            EXPECT_EQ(pixel[1], 0);
            EXPECT_EQ(pixel[2], 0);
          } else {
            EXPECT_EQ(pixel, kRed);
          }
        },
        grey);
  }
}

}  // namespace

namespace {

// Lit pixels of screen row y.
int litAcross(const platform::RGBAImage& image, int y) {
  // Counts every pixel in row y that is not exactly black, including antialiased ones, so the
  // count is the line's drawn width in that row.
  int lit = 0;
  for (int x = 0; x < image.width; ++x) {
    lit += pixelAt(image, x, y) != kBlack ? 1 : 0;
  }
  return lit;
}

TEST_F(SolidLinesTest, NearDepthKeepsLinesNearTheEyeFromSwelling) {
  draw([&](DrawTarget& target) {
    // A tilted view over the ground: model y runs away from the eye.
    MatrixStack& matrices = library->matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.loadIdentity();
    matrices.frustum(-1, 1, -1, 1, 1, 100);
    matrices.matrixMode(kMatrixModelView);
    matrices.loadIdentity();
    matrices.translate(0, 0, -4);
    matrices.rotate(-60, 1, 0, 0);
    // Every point of the test line has x = 0 and z = 0. In window, only the y column (indices 5, 6
    // and 7 as column-major y, z and w) and the translation column (13, 14 and 15) contribute. The
    // result is the window row and a depth scaled to the 0 to 1 range.
    const Matrix4 mvp = matrices.top(kMatrixProjection) * matrices.top(kMatrixModelView);
    auto window = [&mvp](float y) {
      const float clipY = mvp[5] * y + mvp[13];
      const float clipZ = mvp[6] * y + mvp[14];
      const float clipW = mvp[7] * y + mvp[15];
      return std::array<float, 2>{(clipY / clipW + 1) * 0.5f * kSide,
                                  (clipZ / clipW + 1) * 0.5f};
    };
    // Model y = -1.5 sits nearer the eye than y = 2, so under this tilt it lands on a lower row,
    // which the ASSERT confirms.
    const int nearRow = static_cast<int>(window(-1.5f)[0]);
    const int middleRow = static_cast<int>(window(2.0f)[0]);
    ASSERT_LT(nearRow, middleRow);

    LineStyle style;
    style.halfWidth = 0.15f;
    const std::vector<LinePoint> line = {{0, -2}, {0, 6}};
    // The first pass draws before kSlotZNear is written, which gives the unheld width used as the
    // comparison.
    segmentLine(SolidLine, line, SegmentEnds::FirstMarked, style);
    const auto free = target.read();
    target.clear(kBlack);
    // The program is selected before its near-depth uniform is written. segmentLine selects the
    // same program again but leaves kSlotZNear alone, so the depth of model y = 2 still applies to
    // the second draw.
    library->useProgram(SolidLine);
    setUniform(*library, kSlotZNear, {window(2.0f)[1]});
    segmentLine(SolidLine, line, SegmentEnds::FirstMarked, style);
    const auto held = target.read();

    // Perspective alone must make the near part more than 10 px wider than the reference row.
    EXPECT_GT(litAcross(free, nearRow), litAcross(free, middleRow) + 10);
    // Held at the width of the reference depth, which the part beyond keeps too.
    for (int row = nearRow; row <= middleRow; row += 8) {
      EXPECT_NEAR(litAcross(held, row), litAcross(held, middleRow), 1) << row;
    }
    // Rows beyond the reference depth are already narrower than the held width, so holding must
    // leave them exactly as they were.
    for (int row = middleRow + 8; row < middleRow + 40; row += 8) {
      EXPECT_EQ(litAcross(held, row), litAcross(free, row)) << row;
    }
  });
}

}  // namespace
