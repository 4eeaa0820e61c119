/*
 * Draws, on the GL thread, the icon and text batches that the label jobs filled. drawIconBatches
 * runs before drawTextBatches, so names lie over icons. Both work on the shared ShaderLibrary
 * matrix stack. Every push is matched by a pop, and the model-view mode is current on return.
 * drawTextBatches draws each font's map batch under the camera, then its screen batch under the
 * label projection.
 */
#include <GLES2/gl2.h>

#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Glyphs are laid out y up, about the view centre, while the frame draws y down: the map
// camera and the label projection are both turned over the x axis for them.
void flipY(MatrixStack& matrices) {
  matrices.scale(1.0f, -1.0f, 1.0f);
}

// Each font's batch of the pass, halo first, then emptied for the next frame.
void drawFontBatches(const LabelFontMap& fonts, int batch) {
  for (const auto& entry : fonts) {
    TextureFont* font = entry.second.get();
    // Null fonts and empty batches are skipped; only a batch that was drawn is cleared.
    if (font == nullptr || font->glyphBatch(batch).empty()) {
      continue;
    }
    // The halo goes down first so that the glyph fill covers it.
    if (font->halo) {
      font->drawBatch(true, batch);
    }
    font->drawBatch(false, batch);
    font->clearBatch(batch);
  }
}

}  // namespace

const IconBatchDrawer::TextureTable& MapLabelPasses::textureTable() const {
  // Without a loaded style the texture ids are read from image set 0.
  const StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  return context_.styleImages.textureIds(style != nullptr ? StyleImages::setOf(*style) : 0);
}

void MapLabelPasses::drawIconBatches(const VXViewState& view) {
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while destination alpha adds source and destination alpha
  // unscaled.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  library.useProgram(FixedPipeline);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(frame3D_);
  // The quads are screen points about the view centre, y up: pixels, turned over to y down.
  matrices.scale(view.density, -view.density, 1.0f);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  const IconBatchDrawer::TextureTable& textures = textureTable();
  // The main icons are drawn twice, first through the separate batches and again through the
  // joined map below.
  IconBatchDrawer::drawSeparateBatches(mainIcons_, textures);
  const StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  const uint32_t detail = style != nullptr ? style->detailLevel() : 0;
  // Second icons appear only at detail level 0 or 1, and ahead of the main icons so that the main
  // icons lie on top.
  if (detail <= 1) {
    drawIconBatchMap(secondIcons_);
  }
  drawIconBatchMap(mainIcons_);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientColorArray, 0);
  library.setClientState(kClientTexCoordArray, 0);
  matrices.matrixMode(kMatrixModelView);
  matrices.pop();
}

void MapLabelPasses::drawIconBatchMap(const IconBatchMap& batches) {
  iconDrawer_.drawJoinedBatches(batches, textureTable());
}

void MapLabelPasses::drawIconBatch(const IconBatch& batch, const TextureRecord& texture) {
  IconBatchDrawer::drawBatch(batch.vertices, texture);
}

void MapLabelPasses::drawTextBatches(const VXViewState& view) {
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  library.useProgram(FixedPipelineAlpha);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 1);

  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(frame3D_);
  flipY(matrices);
  drawFontBatches(context_.fonts, TextureFont::kMapBatch);
  matrices.matrixMode(kMatrixModelView);
  matrices.pop();

  // Screen batch glyphs ignore the camera: the projection is replaced by the label projection,
  // with an identity model-view flipped to y down.
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  matrices.multiply(labelProjection_);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  flipY(matrices);
  drawFontBatches(context_.fonts, TextureFont::kScreenBatch);
  // Projection is popped first, so the model-view is left current, as drawIconBatches leaves it.
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
  matrices.pop();

  library.setClientState(kClientColorArray, 0);
  library.setClientState(kClientTexCoordArray, 0);
  // Later passes expect the plain program back.
  library.useProgram(FixedPipeline);
}
