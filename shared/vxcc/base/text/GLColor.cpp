/*
 * Builds and converts colours whose channels are floats in 0 to 1: from bytes, from a fixed table,
 * to and from HSL, and packed into 32 bits with red in the lowest byte. adjustLightness runs toHsl
 * and then fromHsl, so it rewrites r, g and b and leaves alpha alone.
 */
#include "shared/vxcc/base/text/GLColor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

constexpr std::array<GLColor, 6> kPredefined{{
    {1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
}};

float byteComponent(int value) {
  // 255 maps to 1.0 and 128 to about 0.502; values outside 0 to 255 are clamped.
  return std::clamp(static_cast<float>(value / 255.0), 0.0f, 1.0f);
}

// Wraps t by one turn, then rises from p to q over the first sixth, stays at q up to one half,
// falls back to p by two thirds and stays at p.
float hueToChannel(float p, float q, float t) {
  if (t < 0.0f) {
    t += 1.0f;
  }
  if (t > 1.0f) {
    t -= 1.0f;
  }
  if (static_cast<double>(t) < 1.0 / 6.0) {
    return p + (q - p) * 6.0f * t;
  }
  if (t < 0.5f) {
    return q;
  }
  if (static_cast<double>(t) < 2.0 / 3.0) {
    return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  }
  return p;
}

uint32_t packedChannel(float value) {
  // The value is scaled to 0 to 255 and truncated: 0.5 gives trunc(127.5) = 127. The mask keeps
  // only the low byte.
  return static_cast<uint32_t>(saturatingTruncate(static_cast<double>(value) * 255.0)) & 0xFFu;
}

}  // namespace

GLColor GLColor::fromBytes(int red, int green, int blue, int alpha) {
  return {byteComponent(red), byteComponent(green), byteComponent(blue), byteComponent(alpha)};
}

GLColor GLColor::predefined(int index) {
  if (index < 0 || index >= static_cast<int>(kPredefined.size())) {
    // Any index outside the table falls back to entry 2, opaque black.
    return kPredefined[2];
  }
  return kPredefined[static_cast<std::size_t>(index)];
}

GLColor::Hsl GLColor::toHsl(const GLColor& colour) {
  const float maximum = std::max({colour.r, colour.g, colour.b});
  const float minimum = std::min({colour.r, colour.g, colour.b});
  Hsl hsl;
  hsl.lightness = (maximum + minimum) * 0.5f;
  // A grey keeps the hue and saturation that Hsl starts with.
  if (maximum == minimum) {
    return hsl;
  }
  const float d = maximum - minimum;
  hsl.saturation = hsl.lightness > 0.5f
                       ? static_cast<float>(static_cast<double>(d) / (2.0 - maximum - minimum))
                       : static_cast<float>(static_cast<double>(d) / (maximum + minimum));
  float h = 0.0f;
  // These checks are not exclusive. When two channels tie for the maximum, the later check wins,
  // so blue outranks green and green outranks red.
  if (std::fabs(maximum - colour.r) < 1e-5f) {
    h = (colour.g - colour.b) / d + (colour.g < colour.b ? 6.0f : 0.0f);
  }
  if (std::fabs(maximum - colour.g) < 1e-5f) {
    h = (colour.b - colour.r) / d + 2.0f;
  }
  if (std::fabs(maximum - colour.b) < 1e-5f) {
    h = (colour.r - colour.g) / d + 4.0f;
  }
  hsl.hue = h / 6.0f;
  return hsl;
}

void GLColor::fromHsl(const Hsl& hsl, GLColor& colour) {
  // Near-zero saturation gives a grey at the lightness.
  if (static_cast<double>(hsl.saturation) <= 1e-5) {
    colour.r = colour.g = colour.b = hsl.lightness;
    return;
  }
  // Example: lightness 0.5, saturation 1 and hue 0 give q = 1 and p = 0, which yields red (1, 0,
  // 0) up to float rounding.
  const float q = hsl.lightness < 0.5f
                      ? hsl.lightness * (1.0f + hsl.saturation)
                      : hsl.lightness + hsl.saturation - hsl.lightness * hsl.saturation;
  const float p = 2.0f * hsl.lightness - q;
  colour.r = hueToChannel(p, q, hsl.hue + 1.0f / 3.0f);
  colour.g = hueToChannel(p, q, hsl.hue);
  colour.b = hueToChannel(p, q, hsl.hue - 1.0f / 3.0f);
}

void GLColor::adjustLightness(GLColor& colour, float delta) {
  Hsl hsl = toHsl(colour);
  // Lightness is clamped, so large deltas end at black or white.
  hsl.lightness = std::clamp(hsl.lightness + delta, 0.0f, 1.0f);
  fromHsl(hsl, colour);
}

uint32_t GLColor::toPacked(const GLColor& colour) {
  // Red goes in bits 0 to 7, then green, then blue, with alpha in the top byte.
  return packedChannel(colour.r) | (packedChannel(colour.g) << 8) |
         (packedChannel(colour.b) << 16) | (packedChannel(colour.a) << 24);
}
