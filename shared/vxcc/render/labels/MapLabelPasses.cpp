#include "shared/vxcc/render/labels/MapLabelPasses.h"

#include <cmath>
#include <mutex>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/threads/ThreadWorker.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

MapLabelPasses::MapLabelPasses(const LabelPassContext& context)
    : context_(context),
      roadLabels_(RoadLabels::kLabelObject, roadLabelsMutex_),
      popupLabels_(RoadLabels::kPopupObject, context.rendererMutex) {}

Matrix4 MapLabelPasses::screenProjection(const VXViewState& view) {
  // Pixels about the viewport's centre, y down, as the flat frame's own projection.
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  const auto halfWidth = static_cast<float>(view.viewportWidth / 2);
  const auto halfHeight = static_cast<float>(view.viewportHeight / 2);
  stack.ortho(-halfWidth, halfWidth, halfHeight, -halfHeight, -1.0f, 1.0f);
  return stack.top(kMatrixProjection);
}

void MapLabelPasses::beginMapPass(const VXViewState& view, const Matrix4& projection, bool view3D,
                                  bool popupStreetNames) {
  frameView_ = view;
  frameProjection_ = projection;
  labelProjection_ = screenProjection(view);
  frame3D_ = view3D;
  framePopups_ = popupStreetNames;
  frameNavigationMode_ = context_.navigationMode.load(std::memory_order_relaxed);
  layoutUnsettled_.store(false);
  mainIcons_.clear();
  fontsBySize_.clear();
  for (const auto& [fontId, font] : context_.fonts) {
    if (font == nullptr) {
      continue;
    }
    font->clearBatch(TextureFont::kMapBatch);
    font->reserveBatch();
    // The map walks ids upwards, so the first font of a size is the one of the lowest id. A
    // size that is not a number could not be ordered, and no label asks for it.
    if (std::isfinite(font->fontSize)) {
      fontsBySize_.try_emplace(font->fontSize, font.get());
    }
  }
  {
    std::lock_guard lock(roadLabels_.mutex());
    roadLabels_.placer().beginPass(view, labelProjection_, view3D);
  }
  if (popupStreetNames) {
    // The pop-up object's mutex is the renderer mutex this frame holds.
    popupLabels_.placer().beginPass(view, labelProjection_, view3D);
  }
  if (context_.clusterLayer.digitBadges()) {
    context_.clusterLayer.clearBadges();
  }
}

void MapLabelPasses::postJobs(ThreadWorker& worker, bool popupStreetNames) {
  if (popupStreetNames) {
    // Pop-up frames draw no icon batches; emptied before any job may write to them.
    mainIcons_.clear();
    secondIcons_.clear();
    preparePopupRoadLabels();
    worker.post([this] { layoutLabels(1); });
  } else {
    worker.post([this] { layoutLabels(1); });
    if (frame3D_ || frameNavigationMode_ == 1) {
      worker.post([this] { prepareCurvedLabels(); });
    } else {
      // The clustered pass lays out the curved names itself.
      worker.post([this] { layoutLabels(0); });
    }
  }
  worker.post([this] { prepareStreetBadges(); });
}

void MapLabelPasses::drawBatches(const VXViewState& view) {
  drawIconBatches(view);
  drawTextBatches(view);
  mainIcons_.clear();
  secondIcons_.clear();
  ClusterLayer& clusters = context_.clusterLayer;
  if (!clusters.digitBadges()) {
    return;
  }
  // Badge centres are device pixels about the view centre, upright on screen, y down.
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  matrices.multiply(labelProjection_);
  for (const ClusterLayerNode& node : clusters.layers()) {
    for (const ClusterBadgeBatch& batch : node.badges) {
      clusters.drawBadges(batch);
    }
  }
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
  ShaderLibrary::instance().useProgram(FixedPipeline);
  clusters.clearBadges();
}

void MapLabelPasses::drawAnnotations(const VXViewState& view, bool view3D) {
  drawAnnotationLayers(view, view3D);
}

void MapLabelPasses::endMapPass() {
  // Pop-up frames never drew them.
  mainIcons_.clear();
  secondIcons_.clear();
  fontsBySize_.clear();
  previousZoom_ = saturatingTruncate(frameView_.zoom);
  previous3D_ = frame3D_;
}

bool MapLabelPasses::takeAtlasReset() {
  for (const auto& entry : context_.fonts) {
    if (entry.second != nullptr && entry.second->atlasReset) {
      entry.second->atlasReset = false;
      return true;
    }
  }
  return false;
}

void MapLabelPasses::dropLabelRecords() {
  retainedLabels_.clear();
  for (PlacedPositions& positions : placedPositions_) {
    positions.clear();
  }
  badges_.clear(true);
}

void MapLabelPasses::clearPopupRoadLabels() {
  popupLabels_.clearFrame();
  popupLabels_.clearAll();
}

TextureFont* MapLabelPasses::fontOfSize(float size) const {
  const auto entry = fontsBySize_.find(size);
  return entry == fontsBySize_.end() ? nullptr : entry->second;
}
