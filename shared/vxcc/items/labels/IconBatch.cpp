/*
 * Fills and looks up a frame's icon batches. A vector keeps them in creation order, and a map from
 * texture id to vector slot lets appendIconQuad find each texture's batch.
 */
#include "shared/vxcc/items/labels/IconBatch.h"

void IconBatch::appendQuad(const LabelGeometry::QuadCorners& corners,
                           const LabelGeometry::TextureRect& texRect,
                           const LabelGeometry::ColourBytes& colour) {
  LabelGeometry::appendQuad(&vertices.positions, &vertices.textureCoordinates, &vertices.colours,
                            corners, texRect, colour);
}

IconBatch& IconBatchMap::batchFor(int32_t key) {
  // The new index is the current size, which is the slot push_back fills next. A returned
  // reference becomes invalid once a later new batch makes the vector grow.
  const auto [entry, inserted] = index_.try_emplace(key, batches_.size());
  if (inserted) {
    batches_.push_back(IconBatch{key, {}, false});
  }
  return batches_[entry->second];
}

void IconBatchMap::appendIconQuad(int32_t textureId, const LabelGeometry::QuadCorners& corners,
                                  const LabelGeometry::TextureRect& texRect,
                                  const LabelGeometry::ColourBytes& colour, bool separate) {
  IconBatch& batch = batchFor(textureId);
  batch.appendQuad(corners, texRect, colour);
  // Once any writer asks for a separate batch, it stays separate.
  batch.separate = batch.separate || separate;
}

const IconBatch* IconBatchMap::find(int32_t key) const {
  const auto entry = index_.find(key);
  return entry == index_.end() ? nullptr : &batches_[entry->second];
}

void IconBatchMap::clear() {
  batches_.clear();
  index_.clear();
}
