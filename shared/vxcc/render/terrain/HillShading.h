#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

class ElevationManager;
struct VXViewState;

// Hill shading of flat frames: the areas drawn so far are read back into a picture, which is
// draped over a mesh of the ground's heights whose vertex colours darken the slopes facing
// away from the light and brighten the others. The water and the other categories that must
// keep their colours are drawn again on top by the caller.
class HillShading {
 public:
  // The read-back frame as a texture image: `width` × `height` pixels of the viewport at the
  // top-left of a `textureWidth` × `textureHeight` picture, first row the screen's top unless
  // taken as read.
  struct Picture {
    int width = 0;
    int height = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<uint8_t> pixels;
  };

  // Cells per side of the shading mesh at a zoom: finest around zoom 13 where the relief shows
  // most, coarser towards both ends, never fewer than one.
  static int meshCells(float zoom);
  // The picture's sides for a viewport: the viewport's own when the driver takes textures of
  // any size, else the smallest powers of two not below them. Sides of 0 or less give 0.
  static std::array<int, 2> pictureSides(int width, int height, bool anySize);
  // Copies `width` × `height` read-back pixels (RGBA, bottom row first) into a picture. With
  // `flip` the rows are turned so that the first row is the screen's top; without, they stay
  // in the order read. Padding stays transparent.
  static void fillPicture(const uint8_t* readBack, int width, int height, bool flip,
                          Picture& picture);
  // The ground under a flat view's screen, in Mercator units: the top-left, top-right,
  // bottom-right and bottom-left corners of the screen in that order, bearing included.
  static std::array<vec2<double>, 4> screenCorners(const VXViewState& view);

  HillShading() = default;
  HillShading(const HillShading&) = delete;
  HillShading& operator=(const HillShading&) = delete;

  // GL thread, inside a flat frame whose areas are drawn: shades them over the heights of
  // `elevations` (flat ground without). The colour buffer holds the shaded picture afterwards.
  void draw(const VXViewState& view, ElevationManager* elevations);

  // The steps of draw, apart for measurements. The frame's pixels into the picture; false for
  // an empty viewport or a read that failed.
  bool readPicture(const VXViewState& view);
  // A new mipmapped texture of the picture; the caller deletes it.
  unsigned uploadPicture() const;
  // The shaded mesh under the screen, textured with the picture.
  void buildMesh(const VXViewState& view, ElevationManager* elevations, unsigned texture);
  // Draws the mesh flat in the frame's projection, whatever the heights.
  void drawMesh(const VXViewState& view);

  // Platforms whose read-back rows already come top first set this.
  void setNoFlip(bool on) { noFlip_ = on; }
  bool noFlip() const { return noFlip_; }
  // Whether pictures may keep the viewport's sides; the driver decides when not set.
  void setAnyTextureSize(std::optional<bool> anySize) { anySize_ = anySize; }

 private:
  bool anyTextureSize();
  // Reads the viewport of a multisampled framebuffer into the read-back buffer through a
  // single-sample copy, the framebuffer bindings left as they were.
  void readResolved(const VXViewState& view);

  bool noFlip_ = false;
  std::optional<bool> anySize_;
  std::vector<uint8_t> readBack_;
  Picture picture_;
  // The mesh of the last draw, anchored at `origin_`.
  RenderQueue queue_;
  vec2<int32_t> origin_;
};
