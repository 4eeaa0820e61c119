#pragma once

// A colour as OpenGL takes it: red, green, blue and alpha from 0 to 1.
struct GLColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  friend constexpr bool operator==(const GLColor&, const GLColor&) = default;
};
