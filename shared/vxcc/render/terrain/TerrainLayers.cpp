// The overlay pictures draped over the terrain: near and far pictures of the routes and
// overlays about the view centre, rebuilt when their snapped boxes move or the content
// changes, and the position marker's picture, held flat while the marker is on a raised road.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/style/GroundColor.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Alpha 0 lets pixels that no layer draws on blend away over the terrain.
constexpr float kLayerClear[4] = {0.5f, 0.5f, 0.5f, 0.0f};
// The near picture is 24 cells over ±0.75 tile sides; the far picture is 128 cells over ±4 tile
// sides.
constexpr int kNearCells = 24;
constexpr int kFarCells = 128;
constexpr double kNearReach = 0.75;
constexpr double kFarReach = 4.0;
// Negative offsets lift a layer over the ground in 3D, the marker the most.
constexpr float kFarLift = -0.04f;
constexpr float kNearLift = -0.06f;
constexpr float kMarkerLift = -5.0f;
// Mercator units, divided by the scale, the marker stays held after leaving its road.
constexpr double kHoldReach = 48.0;
// This clearance is also divided by the scale and added above the held height.
constexpr float kHeldClearance = 2.0f;
constexpr uint16_t kRaisedRoadFlag = 0x10;
constexpr uint8_t kRendererComponent = 1;

// Boxes are integer, so exact comparison reliably detects a box that has moved.
bool sameBox(const MercatorBox& a, const MercatorBox& b) {
  return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// The largest multiple of `cell` not above the value (for the positive Mercator world).
int64_t snapDown(double value, int64_t cell) {
  // For example, 1234.7 with a cell of 100 truncates to 1234, then 1234 - 34 gives 1200. A
  // non-positive cell returns the truncated value.
  const auto whole = static_cast<int64_t>(saturatingTruncate(value));
  return cell > 0 ? whole - whole % cell : whole;
}

// Each edge is clamped into int32, so a box near the range limits is cut short rather than
// wrapped.
MercatorBox boxAbout(int64_t x, int64_t y, int64_t reach) {
  const auto bound = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  };
  return MercatorBox{bound(x - reach), bound(y - reach), bound(x + reach), bound(y + reach)};
}

}  // namespace

// Draws routes and overlays into the layer's texture, then rebuilds its mesh over the box while
// that framebuffer is still pushed. The mesh carries the picture over the elevations.
void TerrainRenderer::renderLayer(Layer& layer, const MercatorBox& box, int cellCount,
                                  const std::optional<MercatorBox>& exclusion) {
  const VXViewState& view = renderer_->frameView();
  unsigned name = layer.texture;
  // The texture name is passed by reference and may be replaced, so it is written back to the
  // layer.
  renderer_->pushRenderToTexture(kLayerTextureSide, kLayerTextureSide, name, false, false, false);
  layer.texture = name;
  // This view maps the Mercator box onto the square texture.
  const VXViewState layerView = boxView(view, box, kLayerTextureSide, kLayerTextureSide);
  beginPictureDraw(layerView, box, kLayerTextureSide, kLayerClear);
  RouteLayer& routes = renderer_->routeLayer();
  if (routes.countVisibleRoutePoints(layerView, false) > 0) {
    routes.draw(layerView, false);
  }
  renderer_->drawOverlayLayers(layerView, false);
  renderer_->drawOrderedLayers(layerView, false);
  layer.box = box;
  layer.cellCount = cellCount;
  // The old mesh and its GL buffers are dropped before the new one is appended.
  layer.queue.clear();
  layer.queue.releaseGLBuffers();
  // These sentinels are replaced by the first emitted cell's height. They stay as they are if
  // every cell is excluded.
  float minimum = 100000.0f;
  float maximum = -100000.0f;
  buildBoxMesh(elevationManager_, layer.queue, box, layer.texture, false, cellCount, exclusion,
               minimum, maximum, std::nullopt, false);
  layer.lowest = minimum;
  layer.highest = maximum;
  // The framebuffer is popped before the frame view is restored for the caller's drawing.
  renderer_->popFramebuffer();
  endPictureDraw(view);
}

void TerrainRenderer::updateLayers() {
  const VXViewState& view = renderer_->frameView();
  // The zoom is clamped to [0, kZoomCount - 1] before it selects a tile side.
  const int zoom = std::clamp(saturatingTruncate(view.zoom), 0, kZoomCount - 1);
  const int64_t side = terrainTileSide(zoom);
  // Boxes are snapped to one sixteenth of a tile side, so a layer is rebuilt only when the centre
  // crosses a cell, not every frame.
  const int64_t cell = side / 16;
  CCPMarker& marker = renderer_->ccpMarker();
  const bool markerShown =
      renderer_->ccpPositionSet() && marker.shown() && marker.iconType() != CCPMarker::kHidden;
  if (markerShown) {
    // Runs on each frame the marker is shown, so the hold state follows the matched road.
    const bool held = updateMarkerHold();
    // The picture is 256 pixels times the density, and at least 1.
    const auto textureSide = std::max(1, saturatingTruncate(view.density * 256.0f));
    double markerX = 0.0;
    double markerY = 0.0;
    renderer_->getCCPPositionMercator(markerX, markerY);
    unsigned name = markerLayer_.texture;
    renderer_->pushRenderToTexture(textureSide, textureSide, name, false, false, false);
    markerLayer_.texture = name;
    const int64_t px = snapDown(markerX, cell);
    const int64_t py = snapDown(markerY, cell);
    const auto width = static_cast<float>(marker.iconSize(marker.iconType()).first);
    // For example, width 64, density 2 and scale 1 give 32 × 0.75 / 1 = 24. At density 1 the
    // half-width is scaled by 0.75 twice, giving 18 / 0.5 = 36.
    const float half = (view.density == 1.0f ? width * 0.5f * 0.75f : width * 0.5f) * 0.75f /
                       (view.density * view.scale * 0.5f);
    // A big marker gets a box of half a tile side and 16 cells; otherwise it gets a quarter side
    // and 8 cells. With a side of 1024, the threshold is 166.4.
    const bool big = static_cast<float>(side) * 0.25f * 0.65f < half;
    const auto reach = static_cast<int64_t>(static_cast<double>(side) * (big ? 0.5 : 0.25));
    const MercatorBox box = boxAbout(px, py, reach);
    const VXViewState markerView = boxView(view, box, textureSide, textureSide);
    beginPictureDraw(markerView, box, textureSide, kLayerClear);
    marker.drawOnTerrain(markerView, false, markerX - static_cast<double>(px),
                         markerY - static_cast<double>(py), half, view.angle);
    markerLayer_.box = box;
    markerLayer_.cellCount = big ? 16 : 8;
    markerLayer_.queue.clear();
    markerLayer_.queue.releaseGLBuffers();
    float minimum = 100000.0f;
    float maximum = -100000.0f;
    // A held marker is meshed at one fixed height instead of the sampled terrain.
    const std::optional<float> flat =
        held ? std::optional<float>(heldHeight_ + kHeldClearance / view.scale) : std::nullopt;
    buildBoxMesh(elevationManager_, markerLayer_.queue, box, markerLayer_.texture, false,
                 markerLayer_.cellCount, std::nullopt, minimum, maximum, flat, false);
    markerLayer_.lowest = minimum;
    markerLayer_.highest = maximum;
    renderer_->popFramebuffer();
    endPictureDraw(view);
  }

  // rebuildLayers_ is consumed here, so a request forces exactly one rebuild.
  const bool refresh = renderer_->overlaysChanged() || rebuildLayers_;
  rebuildLayers_ = false;
  const int64_t centreX = snapDown(view.centerX, cell);
  const int64_t centreY = snapDown(view.centerY, cell);
  const MercatorBox nearBox =
      boxAbout(centreX, centreY, static_cast<int64_t>(kNearReach * static_cast<double>(side)));
  const MercatorBox farBox =
      boxAbout(centreX, centreY, static_cast<int64_t>(kFarReach * static_cast<double>(side)));
  if (refresh || !sameBox(nearBox, nearLayer_.box)) {
    renderLayer(nearLayer_, nearBox, kNearCells, std::nullopt);
  }
  if (refresh || !sameBox(farBox, farLayer_.box)) {
    // The near layer is updated first, so the far mesh leaves out the near layer's current box.
    renderLayer(farLayer_, farBox, kFarCells, nearLayer_.box);
  }

  // Picture drawing changed the clear and draw colours; the frame's ground colour and white are
  // set back here.
  const GLColor ground = groundColor(style_);
  glClearColor(ground.r, ground.g, ground.b, 1.0f);
  ShaderLibrary::instance().setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void TerrainRenderer::drawLayers() {
  const VXViewState& view = renderer_->frameView();
  const bool view3D = view.view3D != 0;
  // A texture of 0 means the layer has never been rendered. Far, near and marker are drawn in that
  // order, each blended over the last, with growing lifts.
  if (farLayer_.texture != 0) {
    drawTile(view, view3D, farLayer_.queue, farLayer_.box.minX, farLayer_.box.minY,
             MeshBlend::kOver, kFarLift);
  }
  if (nearLayer_.texture != 0) {
    drawTile(view, view3D, nearLayer_.queue, nearLayer_.box.minX, nearLayer_.box.minY,
             MeshBlend::kOver, kNearLift);
  }
  CCPMarker& marker = renderer_->ccpMarker();
  // Cleared every frame, so a hidden marker leaves no stale box for the label boxes.
  markerScreenBox_.reset();
  if (!renderer_->ccpPositionSet() || !marker.shown() || marker.iconType() == CCPMarker::kHidden ||
      markerLayer_.texture == 0) {
    return;
  }
  drawTile(view, view3D, markerLayer_.queue, markerLayer_.box.minX, markerLayer_.box.minY,
           MeshBlend::kOver, kMarkerLift);
  double x = 0.0;
  double y = 0.0;
  renderer_->getCCPPositionMercator(x, y);
  float height = 0.0f;
  elevationAt(x, y, 1, height, nullptr);
  float window[3] = {};
  // A non-zero result means the point projected.
  if (view.projectPoint(view3D, x, y, height, window, 0.0f) != 0) {
    const float half = 32.0f * view.density;
    // About the viewport's centre, y down, as the label boxes are.
    const float cx = window[0] - static_cast<float>(view.viewportWidth) / 2;
    const float cy = static_cast<float>(view.viewportHeight) / 2 - window[1];
    markerScreenBox_ = ScreenBox(cx - half, cy - half, cx + half, cy + half);
  }
}

bool TerrainRenderer::updateMarkerHold() {
  SBriefSegment segment;
  if (matcher_ != nullptr) {
    segment = matcher_->matchedSegment();
  }
  // For example, tile 5 with segment 7 packs to 5 << 12 | 7 = 20487. The road is re-read only when
  // this key changes.
  const int32_t key = (segment.segmentIndex & 0xFFF) |
                      static_cast<int32_t>(static_cast<uint32_t>(segment.tileId) << 12);
  if (segment.tileId >= 0 && segment.segmentIndex >= 0 && key != lastSegmentKey_ &&
      mapAccess_ != nullptr) {
    const auto tile =
        mapAccess_->getRoadTile(0, static_cast<uint32_t>(segment.tileId), kRendererComponent, 0);
    const auto index = static_cast<std::size_t>(segment.segmentIndex);
    if (tile != nullptr && index < tile->segments.size()) {
      const RoadSegment& road = tile->segments[index];
      const auto pointCount = static_cast<int32_t>(tile->points.size());
      // The segment's point range must fit inside the tile's points before they are indexed. The
      // key is recorded only after this check, so an invalid segment is tried again.
      if (road.firstPoint >= 0 && road.firstPoint < road.pointEnd && road.pointEnd <= pointCount) {
        lastSegmentKey_ = key;
        held_ = (mapAccess_->getAttributes(0).flags(road.attributeIndex) & kRaisedRoadFlag) != 0;
        if (held_) {
          const MercatorPosition& first = tile->points[static_cast<std::size_t>(road.firstPoint)];
          const MercatorPosition& last = tile->points[static_cast<std::size_t>(road.pointEnd - 1)];
          float firstHeight = 0.0f;
          float lastHeight = 0.0f;
          // The road's points are offsets from the tile box's origin.
          elevationAt(static_cast<double>(tile->box.x0) + first.x,
                      static_cast<double>(tile->box.y0) + first.y, 1, firstHeight, nullptr);
          elevationAt(static_cast<double>(tile->box.x0) + last.x,
                      static_cast<double>(tile->box.y0) + last.y, 1, lastHeight, nullptr);
          // The higher end is used, so the flat marker is not sunk below either end of the raised
          // road.
          heldHeight_ = std::max(firstHeight, lastHeight);
        }
      }
    }
  }
  double x = 0.0;
  double y = 0.0;
  renderer_->getCCPPositionMercator(x, y);
  // While held, the position keeps being remembered. After the marker leaves the road, the hold
  // lasts until it moves kHoldReach / scale from the last held point.
  if (held_) {
    lastHeldX_ = x;
    lastHeldY_ = y;
    return true;
  }
  return std::hypot(x - lastHeldX_, y - lastHeldY_) < kHoldReach / renderer_->frameView().scale;
}

// Makes the same distance test without looking up the matched segment again.
bool TerrainRenderer::isMarkerHeld() {
  if (held_) {
    return true;
  }
  double x = 0.0;
  double y = 0.0;
  renderer_->getCCPPositionMercator(x, y);
  return std::hypot(x - lastHeldX_, y - lastHeldY_) < kHoldReach / renderer_->frameView().scale;
}
