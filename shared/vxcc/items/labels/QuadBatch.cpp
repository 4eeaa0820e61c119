/*
 * Turns a screen box and its texture span into one quad's corners and texture rectangle, and hands
 * them to LabelGeometry's writer, which appends them to this batch's position and
 * texture-coordinate arrays.
 */
#include "shared/vxcc/items/labels/QuadBatch.h"

#include "shared/vxcc/items/texts/LabelGeometry.h"

void QuadBatch::appendQuad(const BBox2<vec2<float>>& box, const TextureSpan& texture) {
  const float minX = box.minimum.x;
  const float minY = box.minimum.y;
  const float maxX = box.maximum.x;
  const float maxY = box.maximum.y;
  // The writer's "top" row is the box's smaller y.
  const LabelGeometry::QuadCorners corners = {
      {{minX, maxY, 0.0f}, {maxX, maxY, 0.0f}, {maxX, minY, 0.0f}, {minX, minY, 0.0f}}};
  const LabelGeometry::TextureRect rect = {texture[0], texture[1], texture[2], texture[3]};
  LabelGeometry::appendQuad(&positions, &texCoords, nullptr, corners, rect, {});
}
