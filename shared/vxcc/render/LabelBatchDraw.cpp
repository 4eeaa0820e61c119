/*
 * Chooses the style-image texture table that icon batches draw from; the batch and text draw steps
 * here do nothing.
 */
#include "shared/vxcc/render/MapLabelPasses.h"
#include "shared/vxcc/style/StyleCollection.h"

const IconBatchDrawer::TextureTable& MapLabelPasses::textureTable() const {
  const StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  // Both a null slot and a slot with no loaded style fall back to texture set 0.
  return context_.styleImages.textureIds(style != nullptr ? StyleImages::setOf(*style) : 0);
}

void MapLabelPasses::drawIconBatches(const VXViewState& /*view*/) {}

void MapLabelPasses::drawIconBatchMap(const IconBatchMap& /*batches*/) {}

void MapLabelPasses::drawIconBatch(const IconBatch& /*batch*/, const TextureRecord& /*texture*/) {}

void MapLabelPasses::drawTextBatches(const VXViewState& /*view*/) {}
