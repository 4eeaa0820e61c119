// What a frame draws over the map tiles: the overlay pass (marker state, traffic incidents,
// routes, the trail, tracks, filtered areas, the circles about the marker) and the ordered
// layers (the two groups in the host's order, the matcher's debug overlay, the extra positions,
// the marker and the reachable area).
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/MapPositionMatrix.h"
#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Marker states that show the accuracy circle: the standard icon and the extra dots.
bool showsAccuracy(int markerState) {
  return markerState == CCPMarker::kStandardIcon || markerState > 7;
}

// Accuracies in scaled map units below this draw no circle: it would hide under the marker.
constexpr float kMinAccuracyRadius = 20.0f;

}  // namespace

// Read on the GL thread each frame: overlay switches drawMatcherDebug on, and box is handed to
// addMatching.
void MapRenderer::setDebugPositions(bool overlay, bool box) {
  debugOverlay_.store(overlay, std::memory_order_relaxed);
  debugBox_.store(box, std::memory_order_relaxed);
}

// Conversion runs outside the lock; the swap publishes the whole list at once. Non-finite
// positions are dropped, and an empty input clears the list.
void MapRenderer::setExtraPositions(const std::vector<vec2<double>>& positions) {
  std::vector<vec2<int32_t>> points;
  points.reserve(positions.size());
  for (const vec2<double>& position : positions) {
    if (std::isfinite(position.x) && std::isfinite(position.y)) {
      points.push_back({saturatingTruncate(position.x), saturatingTruncate(position.y)});
    }
  }
  std::lock_guard guard(extraPositionsMutex_);
  extraPositions_.swap(points);
}

// The marker state is updated first because drawAccuracyCircles reads this frame's icon type.
// Incidents, arrows, routes, the trail and tracks sit between framebuffer3DPass(0) and (1);
// filtered areas and the circles come after it. Terrain frames skip the incidents, arrows, routes
// and filtered areas.
void MapRenderer::drawOverlayLayers(const VXViewState& view, bool view3D) {
  ccpMarker_.updateState(view, view3D, getNavigationMode() != 0);
  framebuffer3DPass(0);
  const bool terrain = frameSetup_.terrainActive;
  if (!terrain) {
    trafficRenderer_->drawIncidents(view, view3D);
    if (tileRenderBuilder_->oneWays.load()) {
      drawOneWayArrows(view, view3D);
    }
    routeLayer_.draw(view, view3D);
  }
  const double position[2] = {ccpX_.load(std::memory_order_relaxed),
                              ccpY_.load(std::memory_order_relaxed)};
  // The trail gets the marker's position only when it is set, is not at 0,0, and does not come
  // from GPS; otherwise it gets null.
  const bool logPosition =
      ccpPositionSet() && (position[0] != 0.0 || position[1] != 0.0) && positionNotFromGPS();
  drawPedestrianTrail(view, view3D, logPosition ? position : nullptr);
  // With no style loaded globeLevel is 0, so every zoom above 0 draws the tracks.
  if (view.zoom > static_cast<float>(globeLevel())) {
    tracksLayer_.draw(view, view3D);
  }
  framebuffer3DPass(1);
  if (kCategoryFilter && !terrain) {
    drawShapeLayers(view, view3D, true);
  }
  drawAccuracyCircles(view, view3D);
}

void MapRenderer::drawPedestrianTrail(const VXViewState& view, bool view3D,
                                      const double* position) {
  TrailDrawContext context;
  context.view = &view;
  context.zoom = std::clamp(saturatingTruncate(view.zoom), 0, StyleContent::kZoomCount - 1);
  context.builder = tileRenderBuilder_.get();
  context.style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  context.sceneChanged = &sceneChanged_;
  pedestrianTrail_.renderFrame(context, view3D ? 1 : 0, position);
}

// Worked example: at scale 0.5, an accuracy of 30 gives 15, below 20, so there is no circle; an
// accuracy of 50 gives 25, which is drawn. A circle's radius is updated only when that circle will
// be drawn.
void MapRenderer::drawAccuracyCircles(const VXViewState& view, bool view3D) {
  const int markerState = ccpMarker_.iconType();
  const bool shown = ccpMarker_.shown();
  const float accuracy = ccpAccuracy_.load(std::memory_order_relaxed);
  const float scaledAccuracy = view.scale * accuracy;
  // NaN fails the comparison; an infinite accuracy has no circle to draw.
  const bool accuracyDrawn = showAccuracyCircle_.load(std::memory_order_relaxed) && shown &&
                             std::isfinite(scaledAccuracy) &&
                             scaledAccuracy >= kMinAccuracyRadius && showsAccuracy(markerState);
  const int headingMode = headingMode_.load(std::memory_order_relaxed);
  // Only the cone (1) and the fixed image (2) have a heading circle.
  const bool headingDrawn = (headingMode == 1 || headingMode == 2) && ccpPositionSet() &&
                            saturatingTruncate(view.zoom) >= globeLevel() && shown;
  if (accuracyDrawn) {
    accuracyCircle_.update(accuracy);
  }
  if (headingDrawn) {
    headingCircle_.update(headingCircleRadius(headingMode, view.zoom, view.density));
  }
  if (!accuracyDrawn && !headingDrawn) {
    return;
  }
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  const auto content = style != nullptr ? style->snapshot() : nullptr;
  const PositionMarkerStyle marker =
      content != nullptr ? content->navigation.positionMarker : PositionMarkerStyle{};
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  // Places the origin at the marker, so both circles are centred on it; the pop near the end
  // undoes this.
  pushMapPosition(matrices, view, view3D, ccpX_.load(std::memory_order_relaxed),
                  ccpY_.load(std::memory_order_relaxed));
  library.useProgram(FixedPipeline);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
  const auto drawIn = [&library](const AccuracyCircle& circle, const GLColor& colour) {
    library.setColor(colour.r, colour.g, colour.b, colour.a);
    circle.draw();
  };
  // The outer heading circle comes first so that the heading indicator and the inner accuracy
  // circle lie over it. It is drawn only when both circles are shown.
  if (accuracyDrawn && headingDrawn) {
    drawIn(headingCircle_, marker.accuracyOuterCircleColor.value);
  }
  if (headingDrawn) {
    drawHeadingIndicator(view, view3D);
  }
  if (accuracyDrawn) {
    drawIn(accuracyCircle_, marker.accuracyInnerCircleColor.value);
  }
  matrices.pop();
  // Resets the colour to white so later fixed-pipeline draws are not tinted by the circle colour.
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// drawingOrder_ is walked under overlayMutex_. Group 0 draws the drawable objects at the marker's
// position, and any other value draws the annotations, except in terrain frames. A group that
// appears twice in the order is drawn twice.
void MapRenderer::drawOrderedLayers(const VXViewState& view, bool view3D) {
  const double x = ccpX_.load(std::memory_order_relaxed);
  const double y = ccpY_.load(std::memory_order_relaxed);
  const bool terrain = frameSetup_.terrainActive;
  {
    std::lock_guard guard(overlayMutex_);
    for (const int group : drawingOrder_) {
      if (group == 0) {
        drawableObjects_.draw(view, x, y, view3D);
      } else if (!terrain) {
        drawAnnotationLayers(view, view3D);
      }
    }
  }
  drawCrossingPicture(view);
  drawMatcherDebug(view, view3D);
  drawExtraPositions(view, view3D);
  // Animations: while the pulse runs it draws the marker itself.
  if (!terrain && !animations_.ccpAnimationRunning()) {
    drawPositionMarker(view, view3D);
  }
  driveHull_.draw(view, view3D);
}

// The snapshot is a copy, so the matcher is not read while drawing. Everything is drawn about the
// view centre as two batches, each closed by finish: first the matching, then the positions. The
// debug points are drawn in blue between the two.
void MapRenderer::drawMatcherDebug(const VXViewState& view, bool view3D) {
  if (!debugOverlay_.load(std::memory_order_relaxed) || matcher_ == nullptr) {
    return;
  }
  MatcherDebugSnapshot snapshot;
  matcher_->copyDebugSnapshot(snapshot);
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  pushMapPosition(matrices, view, view3D, view.centerX, view.centerY);
  matcherDebug_.begin({view.centerX, view.centerY}, &MatcherDebugOverlay::drawPiece);
  matcherDebug_.addMatching(snapshot, debugBox_.load(std::memory_order_relaxed));
  matcherDebug_.finish();
  drawTrackerDebug();
  std::vector<vec2<int32_t>> debugPoints;
  debugPoints.reserve(snapshot.debugPoints.size());
  for (const vec2<double>& point : snapshot.debugPoints) {
    debugPoints.push_back({saturatingTruncate(point.x), saturatingTruncate(point.y)});
  }
  drawPositionPoints(debugPoints, GLColor{0.0f, 0.0f, 1.0f, 1.0f});
  matcherDebug_.addPositions(snapshot);
  matcherDebug_.finish();
  matrices.pop();
}

// Copied under the lock into a vector the frame owns, so a setExtraPositions call from another
// thread cannot change the list mid-draw; assign keeps the vector's capacity between frames.
void MapRenderer::drawExtraPositions(const VXViewState& view, bool view3D) {
  {
    std::lock_guard guard(extraPositionsMutex_);
    frameExtraPositions_.assign(extraPositions_.begin(), extraPositions_.end());
  }
  if (frameExtraPositions_.empty()) {
    return;
  }
  // The points are laid out about the frame's view centre, which differs from `view` when the
  // terrain renderer draws these layers into its own box.
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  pushMapPosition(matrices, view, view3D, frameView_.centerX, frameView_.centerY);
  drawPositionPoints(frameExtraPositions_, GLColor{1.0f, 1.0f, 1.0f, 1.0f});
  matrices.pop();
}
