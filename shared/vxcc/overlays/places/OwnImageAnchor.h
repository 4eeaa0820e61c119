#pragma once

#include <cstdint>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/style/TextureRecord.h"

// Where the anchor of a place's own image lies in its drawn picture, in pixels from the
// picture's left and top edge. The anchor names a pixel of the image the host made, and the
// picture is that image drawn `drawnWidth` × `drawnHeight` pixels, so the anchor moves with
// the drawn size over the image's own. An image whose size is not known (a texture the host
// named itself) counts as drawn at its own size. The drawn icon and its tap box both take
// their anchor from here, so a tap lands where the picture is.
inline vec2<double> drawnOwnImageAnchor(int32_t anchorX, int32_t anchorY, double drawnWidth,
                                        double drawnHeight, const TextureRecord* image) {
  vec2<double> anchor{static_cast<double>(anchorX), static_cast<double>(anchorY)};
  if (image != nullptr && image->width > 0) {
    anchor.x = anchor.x * drawnWidth / image->width;
  }
  if (image != nullptr && image->height > 0) {
    anchor.y = anchor.y * drawnHeight / image->height;
  }
  return anchor;
}
