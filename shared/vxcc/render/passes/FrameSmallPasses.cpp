/*
 * Small per-frame passes that gather their inputs from the shared context and hand them to a
 * drawing helper: the screen sky, the globe's country borders, the heading indicator, debug points
 * and the crossing picture. Passes that need the style take a snapshot of the current style
 * content for the frame and skip or fall back when there is none. The debug passes draw about the
 * frame view's centre.
 */
#include "shared/vxcc/render/labels/MapLabelPasses.h"

#include <memory>

#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "shared/vxcc/render/passes/ScreenSky.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

void MapLabelPasses::drawSky(int height, int width, float angle) {
  ScreenSky::draw(context_.styleImages.styleTextureIds().sky, height, width, angle,
                  context_.frameView.currentCamera().horizon, context_.frameSetup.terrainActive);
}

void MapLabelPasses::drawGlobeBorders(const VXViewState& /*view*/) {
  const EarthSphere* globe = context_.earthSphere.get();
  // A missing slot, style or globe each end in skipping the borders for this frame.
  StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  if (globe == nullptr || content == nullptr) {
    return;
  }
  // The borders object is created on the first frame with both a globe and a style, and keeps its
  // loaded polylines afterwards.
  if (!globeBorders_) {
    globeBorders_.emplace(context_.styleImages.resourceFolder());
  }
  globeBorders_->draw(content->world.globeBorderColor.value, globe->modelViewMatrix());
}

void MapLabelPasses::drawHeadingIndicator(const VXViewState& view, bool view3D) {
  HeadingIndicator::Frame frame;
  frame.mode = context_.headingMode.load(std::memory_order_relaxed);
  frame.view = &view;
  frame.view3D = view3D;
  frame.x = context_.markerX.load(std::memory_order_relaxed);
  frame.y = context_.markerY.load(std::memory_order_relaxed);
  // In simulation the cone shows where the view looks, not where the position heads.
  const bool simulating = context_.matcher != nullptr && context_.matcher->matcherMode() == 2;
  // Matcher mode 2 is taken as simulation; without a matcher the marker's heading is used.
  frame.heading = simulating ? view.angle : context_.markerHeading.load(std::memory_order_relaxed);
  StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  const auto content = style != nullptr ? style->snapshot() : nullptr;
  // Without a style the cone colour stays at its default and imageTexture stays 0, so heading mode
  // 2 then draws nothing.
  if (content != nullptr) {
    const PositionMarkerStyle& marker = content->navigation.positionMarker;
    frame.coneColour = marker.headingColor.value;
    const StyleImages::TextureIdMap& images =
        context_.styleImages.textureIds(StyleImages::setOf(*style));
    // The marker's texture id is looked up among the images of the style's own set; an id not
    // found also leaves the texture at 0.
    const auto image = images.find(static_cast<uint32_t>(marker.textureId));
    frame.imageTexture = image != images.end() ? image->second.name : 0;
  }
  headingIndicator_.draw(frame);
}

void MapLabelPasses::drawPositionPoints(const std::vector<vec2<int32_t>>& points,
                                        const GLColor& colour) {
  // The debug overlay's matrices stand at the frame's view centre.
  const VXViewState& view = context_.frameView;
  debugPoints_.drawPositionPoints(points, colour, {view.centerX, view.centerY});
}

void MapLabelPasses::drawTrackerDebug() {
  if (context_.matcher == nullptr) {
    return;
  }
  // Copies into member lists reused from frame to frame, so the draw works on copies.
  context_.matcher->copyTrackerDebug(trackedPlaces_, watchedPolyline_);
  const VXViewState& view = context_.frameView;
  debugPoints_.drawTrackerDebug(trackedPlaces_, watchedPolyline_, {view.centerX, view.centerY});
}

void MapLabelPasses::drawCrossingPicture(const VXViewState& view) {
  // The crossing picture is optional; without one nothing is drawn.
  if (context_.crossingPicture != nullptr) {
    context_.crossingPicture->draw(view);
  }
}
