#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/items/texts/LabelGeometry.h"
#include "shared/vxcc/items/texts/VertexBatch.h"
#include "shared/vxcc/items/labels/IconQuadSink.h"

// The textured quads of one texture of the map style (icons, shield plates), as one triangle
// strip.
struct IconBatch {
  // The style's texture id.
  int32_t key = 0;
  VertexBatch vertices;
  // Set by writers whose batch must not be joined with others of its texture.
  bool separate = false;

  void appendQuad(const LabelGeometry::QuadCorners& corners,
                  const LabelGeometry::TextureRect& texRect,
                  const LabelGeometry::ColourBytes& colour);
  bool empty() const { return vertices.positions.empty(); }
};

// The icon batches of a frame by texture id, walked in the order their batches were made,
// so that icons draw in the order the layout found them.
class IconBatchMap : public IconQuadSink {
 public:
  void appendIconQuad(int32_t textureId, const LabelGeometry::QuadCorners& corners,
                      const LabelGeometry::TextureRect& texRect,
                      const LabelGeometry::ColourBytes& colour, bool separate) override;
  // The batch of a texture, made empty at the end of the order when missing.
  IconBatch& batchFor(int32_t key);
  // Null when the texture has no batch.
  const IconBatch* find(int32_t key) const;
  void clear();

  bool empty() const { return batches_.empty(); }
  std::size_t size() const { return batches_.size(); }
  std::vector<IconBatch>::const_iterator begin() const { return batches_.begin(); }
  std::vector<IconBatch>::const_iterator end() const { return batches_.end(); }

 private:
  std::vector<IconBatch> batches_;
  std::unordered_map<int32_t, std::size_t> index_;
};
