#pragma once

#include <cstdint>

#include "shared/vxcc/items/texts/LabelGeometry.h"

// Where the icon layout of the map's places puts its quads: one of the renderer's icon batch
// maps, keyed by texture id. The quads are in screen points around the view centre, y up.
class IconQuadSink {
 public:
  virtual ~IconQuadSink() = default;

  // `separate` asks for the quad's batch to be drawn on its own rather than merged with
  // others of its texture.
  virtual void appendIconQuad(int32_t textureId, const LabelGeometry::QuadCorners& corners,
                              const LabelGeometry::TextureRect& texRect,
                              const LabelGeometry::ColourBytes& colour, bool separate) = 0;
};
