/*
 * Tests GLColor: clamping bytes into channels, predefined colours and the default, HSL conversion
 * and lightness shifts, and saturating conversion to a packed 32-bit value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/vxcc/base/text/GLColor.h"

namespace {

TEST(GLColorTest, BytesAreClampedIntoTheUnitRange) {
  // Bytes are clamped to 0..255 before dividing by 255, so 300 gives 1, -5 gives 0 and 128 gives
  // about 0.502.
  const GLColor colour = GLColor::fromBytes(300, -5, 128, 255);
  EXPECT_FLOAT_EQ(colour.r, 1.0f);
  EXPECT_FLOAT_EQ(colour.g, 0.0f);
  EXPECT_NEAR(colour.b, 0.502f, 0.001f);
  EXPECT_FLOAT_EQ(colour.a, 1.0f);
}

TEST(GLColorTest, PredefinedColoursAndTheDefault) {
  // Indices 7 and -1 both give opaque black.
  EXPECT_EQ(GLColor::predefined(7), (GLColor{0, 0, 0, 1}));
  EXPECT_EQ(GLColor::predefined(-1), (GLColor{0, 0, 0, 1}));
  EXPECT_EQ(GLColor::predefined(5), (GLColor{1, 1, 1, 0}));
  EXPECT_EQ(GLColor::predefined(1), (GLColor{1, 0, 0, 1}));
  EXPECT_EQ(GLColor{}, (GLColor{1, 1, 1, 1}));
  EXPECT_EQ(GLColor::defaultColor(), GLColor::predefined(0));
}

TEST(GLColorTest, LightnessAdjustments) {
  GLColor grey{0.4f, 0.4f, 0.4f, 0.7f};
  const GLColor::Hsl hsl = GLColor::toHsl(grey);
  EXPECT_FLOAT_EQ(hsl.lightness, 0.4f);
  EXPECT_FLOAT_EQ(hsl.saturation, 0.0f);
  GLColor back{0, 0, 0, 0.7f};
  GLColor::fromHsl(hsl, back);
  EXPECT_EQ(back, grey);

  GLColor red{1, 0, 0, 0.25f};
  // Red has lightness 0.5; adding 0.5 reaches 1, which is white whatever the hue, and alpha 0.25
  // is kept.
  GLColor::adjustLightness(red, 0.5f);
  EXPECT_EQ(red, (GLColor{1, 1, 1, 0.25f}));

  // A saturated colour goes round the hue circle and back.
  GLColor teal{0.2f, 0.6f, 0.5f, 1};
  GLColor copy = teal;
  GLColor::adjustLightness(copy, 0.0f);
  EXPECT_NEAR(copy.r, teal.r, 1e-5f);
  EXPECT_NEAR(copy.g, teal.g, 1e-5f);
  EXPECT_NEAR(copy.b, teal.b, 1e-5f);
  GLColor::adjustLightness(copy, -0.2f);
  EXPECT_NEAR(GLColor::toHsl(copy).lightness, GLColor::toHsl(teal).lightness - 0.2f, 1e-5f);
}

TEST(GLColorTest, PackingSaturatesEveryChannel) {
  struct Case {
    GLColor colour;
    uint32_t packed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Red is the low byte and alpha the high one. 0.5 packs to 0x7F, out-of-range values clamp, and
  // NaN packs to 0.
  const Case cases[] = {
      {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFF007FFFu},
      {{2.0f, -1.0f, 0.0f, 0.0f}, 0x000001FEu},
      {{nan, 0.0f, 0.0f, nan}, 0x00000000u},
      {{0.0f, 0.0f, 0.0f, 1e30f}, 0xFF000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GLColor::toPacked(c.colour), c.packed);
  }
}

}  // namespace
