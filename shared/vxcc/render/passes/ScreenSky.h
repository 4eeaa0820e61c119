#pragma once

#include <array>
#include <optional>

// The sky panorama above the horizon of a tilted view: one screen-wide quad from the horizon
// line to just above the top edge, textured with the style's sky image, which repeats every
// 512 pixels of width and turns with the map's bearing.
class ScreenSky {
 public:
  // Screen units about the viewport's centre, y down; corners in fan order with their
  // texture coordinates.
  struct Quad {
    std::array<float, 8> corners{};
    std::array<float, 8> coordinates{};
  };

  // The texture's horizontal start for a bearing in degrees: its fractional turn, in [0, 1].
  // Empty for NaN and infinities, which have no turn to show.
  static std::optional<float> textureStart(float angle);
  // The quad of a viewport (whole pixels) at a bearing. Its lower edge is the camera's
  // horizon line, or the middle of the screen in a terrain frame; its upper edge lies 10
  // pixels above the top. Empty when the bearing has no start.
  static std::optional<Quad> quad(int height, int width, float angle, float horizon, bool terrain);

  // GL thread: draws the quad with `texture` through the plain program, its own screen
  // projection pushed and popped. Nothing without a texture or a quad.
  static void draw(unsigned texture, int height, int width, float angle, float horizon,
                   bool terrain);
};
