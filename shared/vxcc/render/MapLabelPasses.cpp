/*
 * Holds the renderer's own label passes, built from the renderer's label context. Road labels are
 * guarded by a mutex of their own, and pop-up labels by the renderer mutex. Most frame steps here
 * do nothing. Annotations go through drawAnnotationLayers. The flat screen projection and the
 * font-by-size lookup are computed here.
 */
#include "shared/vxcc/render/MapLabelPasses.h"

#include "shared/vxcc/base/ThreadWorker.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/style/gl/MatrixStack.h"

MapLabelPasses::MapLabelPasses(const LabelPassContext& context)
    : context_(context),
      roadLabels_(RoadLabels::kLabelObject, roadLabelsMutex_),
      popupLabels_(RoadLabels::kPopupObject, context.rendererMutex) {}

Matrix4 MapLabelPasses::screenProjection(const VXViewState& view) {
  // Pixels about the viewport's centre, y down, as the flat frame's own projection.
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  // The width is halved as an integer first. A width of 801 gives 400, so the box is one pixel
  // narrower than the viewport.
  const auto halfWidth = static_cast<float>(view.viewportWidth / 2);
  const auto halfHeight = static_cast<float>(view.viewportHeight / 2);
  // Bottom is +halfHeight and top is -halfHeight, so y grows downward on screen.
  stack.ortho(-halfWidth, halfWidth, halfHeight, -halfHeight, -1.0f, 1.0f);
  return stack.top(kMatrixProjection);
}

void MapLabelPasses::beginMapPass(const VXViewState& /*view*/, const Matrix4& /*projection*/,
                                  bool /*view3D*/, bool /*popupStreetNames*/) {}

void MapLabelPasses::postJobs(ThreadWorker& /*worker*/, bool /*popupStreetNames*/) {}

void MapLabelPasses::drawBatches(const VXViewState& /*view*/) {}

void MapLabelPasses::drawAnnotations(const VXViewState& view, bool view3D) {
  drawAnnotationLayers(view, view3D);
}

void MapLabelPasses::endMapPass() {}

bool MapLabelPasses::takeAtlasReset() {
  return false;
}

void MapLabelPasses::dropLabelRecords() {}

void MapLabelPasses::clearPopupRoadLabels() {
  popupLabels_.clearFrame();
  popupLabels_.clearAll();
}

TextureFont* MapLabelPasses::fontOfSize(float size) const {
  // The size must match a key exactly as a float; any other size gives null.
  const auto entry = fontsBySize_.find(size);
  return entry == fontsBySize_.end() ? nullptr : entry->second;
}
