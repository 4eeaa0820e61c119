// The frame's background layers under the map: the hand-over of loaded world textures and
// globe tiles, the globe at the lowest zooms and the world textures above it.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/text/GradientFile.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// The globe's projection reaches far enough for a sphere of 6,553,600 units.
constexpr float kGlobeNear = 50000000.0f;

// Narrows the box's double Mercator bounds to floats for the world textures, in the order min x,
// min y, max x, max y.
WorldTextureBox worldTextureBox(const MercatorBox& area) {
  return {static_cast<float>(area.minX), static_cast<float>(area.minY),
          static_cast<float>(area.maxX), static_cast<float>(area.maxY)};
}

}  // namespace

// One list for the whole process, held in a function-local static and built on first use;
// loadGradient fills it.
std::vector<uint8_t>& MapRenderer::gradient() {
  static std::vector<uint8_t> list;
  return list;
}

void MapRenderer::loadGradient() {
  const std::string path = styleImages_.resourceFolder() + "gradient.txt";
  // A missing or unreadable file is only logged; the caller gets no result.
  if (!readGradientChannelFile(gradient(), path)) {
    engineLogError(EngineLogModule::MapRenderer, "Missing gradient data file: %s", path.c_str());
  }
}

void MapRenderer::resizeBackgroundLayers() {
  uint32_t width = 0;
  uint32_t height = 0;
  // Without a view state both layers are sized 0 by 0. A negative viewport side is also taken as
  // 0, because the unsigned cast would otherwise wrap it to a huge size.
  if (viewState_ != nullptr) {
    const VXViewState view = liveView();
    width = static_cast<uint32_t>(std::max(view.viewportWidth, 0));
    height = static_cast<uint32_t>(std::max(view.viewportHeight, 0));
  }
  if (worldTextures_ != nullptr) {
    worldTextures_->setViewSize(width, height, 1.0f);
  }
  if (earthSphere_ != nullptr) {
    earthSphere_->loadBackgroundTextures(width, height);
  }
  VXRedrawFlags::instance().raise();
}

void MapRenderer::applyStyleToBackgroundLayers(bool deleteOld) {
  if (worldTextures_ != nullptr) {
    worldTextures_->applyStyle(deleteOld);
  }
  if (earthSphere_ != nullptr) {
    earthSphere_->applyStyleColours(deleteOld);
  }
  VXRedrawFlags::instance().raise();
}

void MapRenderer::drawBackgroundLayers() {
  // Uploads come first and happen even without a style, so handed-over textures never wait for
  // one. The globe and the world textures draw only from a style snapshot.
  uploadBackgroundTextures();
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  if (content == nullptr) {
    return;
  }
  if (drawGlobe(*content)) {
    // The globe replaced the projection; the map above it needs the frame's own.
    applyProjection();
  }
  drawWorldTextures(*content);
}

void MapRenderer::uploadBackgroundTextures() {
  if (worldTextures_ != nullptr &&
      (worldTextures_->loaderBusy() || worldTextures_->hasRequests())) {
    // The hand-over pair holds untyped pointers, which are cast back here under handoverMutex_.
    // The pair is emptied after the upload so the same key and image are never passed twice.
    std::lock_guard guard(handoverMutex_);
    worldTextures_->uploadLoaded(static_cast<const WorldTextureKey*>(worldHandover_.first),
                                 static_cast<WorldTextureImage*>(worldHandover_.second),
                                 worldTextures_->worldColours());
    worldHandover_ = {};
  }
  if (earthSphere_ != nullptr && earthSphere_->waitingForUpload()) {
    std::lock_guard guard(handoverMutex_);
    // The globe tile's pixels are the pair's second and the tile is its first, the reverse of the
    // order the arguments take.
    earthSphere_->updateTextures(static_cast<GlobeTilePixels*>(earthHandover_.second),
                                 static_cast<GlobeTile*>(earthHandover_.first), true);
    earthHandover_ = {};
  }
}

// Returns true only when the globe was drawn, which happens while the truncated zoom is below the
// style's globe level. With level 5: zoom 4.3 draws the globe; 5.2 draws nothing; 5.7 also drops
// the detail layer; 6.1 releases every globe texture.
bool MapRenderer::drawGlobe(const StyleContent& content) {
  if (earthSphere_ == nullptr) {
    return false;
  }
  const VXViewState& view = frameView_;
  const float zoom = view.zoom;
  const int globeLevel = content.globeTextureZoom;
  if (saturatingTruncate(zoom) >= globeLevel) {
    if (zoom >= static_cast<float>(globeLevel) + 1.0f) {
      earthSphere_->releaseAll();
    } else if (zoom >= static_cast<float>(globeLevel) + 0.5f) {
      earthSphere_->releaseDetailLayer();
    }
    return false;
  }
  // With level 5, zoom 4.0 empties the world textures and 4.3 keeps them.
  if (worldTextures_ != nullptr && zoom <= static_cast<float>(globeLevel) - 1.0f) {
    worldTextures_->clearTextures(true);
  }
  const auto width = static_cast<float>(view.viewportWidth);
  const auto height = static_cast<float>(view.viewportHeight);
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  // Orthographic about the viewport's centre, with y growing downward and a depth range deep
  // enough for the sphere.
  matrices.ortho(-width / 2.0f, width / 2.0f, height / 2.0f, -height / 2.0f, kGlobeNear, -1.0f);
  matrices.matrixMode(kMatrixModelView);
  // The globe pass starts on white, which clears everything drawn before it.
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Back faces of the sphere are culled, with counter-clockwise fronts. Culling is switched off
  // again before the borders and the later passes.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  earthSphere_->draw({-width / 2.0f, -height / 2.0f, width / 2.0f, height / 2.0f}, view.centerX,
                     view.centerY, view.scale * view.density, view.angle,
                     static_cast<uint32_t>(view.viewportWidth),
                     static_cast<uint32_t>(view.viewportHeight));
  glDisable(GL_CULL_FACE);
  drawGlobeBorders(view);
  lastFrame_.globeDrawn = true;
  return true;
}

// The world's land and sea are drawn at every zoom above the globe: the extract's own areas
// cover only its box, and around it the world textures show the coast.
void MapRenderer::drawWorldTextures(const StyleContent& content) {
  if (worldTextures_ == nullptr) {
    return;
  }
  const VXViewState& view = frameView_;
  const float zoom = view.zoom;
  if (zoom < static_cast<float>(content.globeTextureZoom)) {
    return;
  }
  // Only the first visible area bounds what is drawn.
  const WorldTextureBox box = worldTextureBox(view.visibleAreas[0]);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  // The view's model-view, then a scale by density times scale and a shift by minus the centre,
  // turns Mercator coordinates into screen units about the viewport's centre.
  view.loadModelView(frame3D_);
  const float scale = view.density * view.scale;
  matrices.scale(scale, scale, 1.0f);
  matrices.translate(static_cast<float>(-view.centerX), static_cast<float>(-view.centerY), 0.0f);
  library.setClientState(kClientTexCoordArray, 1);
  // The coarser tiles the pass asks for besides are for zooming out: the view waits for its own.
  const bool requested = worldTextures_->draw(box, zoom, false);
  worldTextures_->drawPass(box);
  // The frame counts as loading while tiles were requested this frame or the loader is still busy.
  lastFrame_.worldTexturesLoading = requested || worldTextures_->loaderBusy();
  library.setClientState(kClientTexCoordArray, 0);
  matrices.pop();
}
