#pragma once

#include <cstdint>

// A colour as OpenGL takes it: red, green, blue and alpha, each nominally 0 to 1. The
// default colour is opaque white, the first entry of the predefined table.
struct GLColor {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  // Hue (a fraction of a full turn), saturation and lightness.
  struct Hsl {
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
  };

  // Each byte over 255, clamped to 0..1.
  static GLColor fromBytes(int red, int green, int blue, int alpha);
  // 0 white, 1 red, 2 black, 3 green, 4 blue, 5 transparent white; black otherwise.
  static GLColor predefined(int index);
  static GLColor defaultColor() { return GLColor{}; }

  static Hsl toHsl(const GLColor& colour);
  // Sets red, green and blue; alpha is left as it is.
  static void fromHsl(const Hsl& hsl, GLColor& colour);
  // Moves the lightness by `delta` within 0..1; alpha stays.
  static void adjustLightness(GLColor& colour, float delta);
  // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31. Each channel is truncated through
  // the saturating conversion (NaN is 0) and only its low 8 bits are kept, so no channel
  // spills into another.
  static uint32_t toPacked(const GLColor& colour);

  friend constexpr bool operator==(const GLColor&, const GLColor&) = default;
};
