#pragma once

// A colour as the engine draws it: red, green, blue and alpha, each from 0 to 1.
struct VXColor {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 0.0f;

  bool operator==(const VXColor&) const = default;
};
