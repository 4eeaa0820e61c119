// The terrain tiles a frame's camera sees: a detailed list near the camera and the view's own
// zoom farther out, each tile tested with its height range against the frustum.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/style/gl/Frustum.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// The detailed list never takes tiles coarser than this level.
constexpr int kDetailedMinLevel = 14;
// At this zoom or below the view's own list takes the next level.
constexpr int kCoarseZoomLimit = 12;
constexpr double kBoxGrowth = 1.2;

// The box grown 1.2 times about its centre; an empty box stays empty.
std::optional<MercatorBox> grownBox(const MercatorBox& box) {
  if (box.minX > box.maxX || box.minY > box.maxY) {
    return std::nullopt;
  }
  // Doubles hold the sum of two int32 corners without overflow. A box from 0 to 1000 has centre
  // 500 and half 600, giving −100 to 1100.
  const double centreX = (static_cast<double>(box.minX) + box.maxX) * 0.5;
  const double centreY = (static_cast<double>(box.minY) + box.maxY) * 0.5;
  const double halfX = (static_cast<double>(box.maxX) - box.minX) * 0.5 * kBoxGrowth;
  const double halfY = (static_cast<double>(box.maxY) - box.minY) * 0.5 * kBoxGrowth;
  MercatorBox grown;
  grown.minX = saturatingTruncate(centreX - halfX);
  grown.minY = saturatingTruncate(centreY - halfY);
  grown.maxX = saturatingTruncate(centreX + halfX);
  grown.maxY = saturatingTruncate(centreY + halfY);
  return grown;
}

// Without a projection, the current top of the shared projection stack is used.
Frustum makeFrustum(const Matrix4& modelView, const Matrix4* projection) {
  Frustum frustum;
  frustum.modelView = modelView;
  frustum.projection = projection != nullptr
                           ? *projection
                           : ShaderLibrary::instance().matrices().top(kMatrixProjection);
  frustum.extractPlanes();
  return frustum;
}

bool boxVisible(const Frustum& frustum, const VXViewState& view, const MercatorBox& box,
                float minimum, float maximum) {
  // The box's eight corners at both heights, taken relative to the view centre, go to the frustum
  // as one point set.
  const auto x0 = static_cast<float>(box.minX - view.centerX);
  const auto x1 = static_cast<float>(box.maxX - view.centerX);
  const auto y0 = static_cast<float>(box.minY - view.centerY);
  const auto y1 = static_cast<float>(box.maxY - view.centerY);
  const float corners[24] = {x0, y0, minimum, x1, y0, minimum, x1, y1, minimum, x0, y1, minimum,
                             x0, y0, maximum, x1, y0, maximum, x1, y1, maximum, x0, y1, maximum};
  return frustum.intersectsPoints(8, corners) != 0;
}

}  // namespace

// A cached tile with a real range (minimum below maximum) is used first. Otherwise the four
// corners and the centre are sampled once per key, reading 0 without an elevation manager. The
// pair is stored as (highest, lowest) and returned swapped: samples −10 and 50 store (50, 0) and
// return (0, 50).
std::pair<float, float> TerrainRenderer::tileBounds(const TerrainTileRef& ref) {
  if (const auto tile = tileCache_.get(ref.key, false)) {
    std::lock_guard guard(tile->lock);
    if (tile->minElevation < tile->maxElevation) {
      return {tile->minElevation, tile->maxElevation};
    }
  }
  auto cached = elevationBounds_.find(ref.key);
  if (cached == elevationBounds_.end()) {
    // The whole map is dropped once it passes its limit; no single entry is evicted.
    if (elevationBounds_.size() > kElevationBoundsLimit) {
      elevationBounds_.clear();
    }
    const double samples[5][2] = {
        {static_cast<double>(ref.box.minX), static_cast<double>(ref.box.minY)},
        {static_cast<double>(ref.box.maxX), static_cast<double>(ref.box.minY)},
        {static_cast<double>(ref.box.minX), static_cast<double>(ref.box.maxY)},
        {static_cast<double>(ref.box.maxX), static_cast<double>(ref.box.maxY)},
        {(static_cast<double>(ref.box.minX) + ref.box.maxX) / 2,
         (static_cast<double>(ref.box.minY) + ref.box.maxY) / 2}};
    float lowest = 100000.0f;
    float highest = -100000.0f;
    for (const auto& sample : samples) {
      const float height =
          elevationManager_ != nullptr
              ? elevationManager_->getElevation(sample[0], sample[1], ElevationManager::kQueryLevel,
                                                ElevationManager::kAllComponents, true)
              : 0.0f;
      lowest = std::min(lowest, height);
      highest = std::max(highest, height);
    }
    // Unsigned: ground below sea level counts from 0.
    const auto toBound = [](float height) {
      // Heights below 0 become 0 and large ones saturate, so −10 is stored as 0.
      return static_cast<uint32_t>(std::clamp(saturatingTruncate(height), 0, INT32_MAX));
    };
    cached =
        elevationBounds_.emplace(ref.key, std::make_pair(toBound(highest), toBound(lowest))).first;
  }
  return {static_cast<float>(cached->second.second), static_cast<float>(cached->second.first)};
}

void TerrainRenderer::collectVisibleTiles(const VXViewState& view, const Matrix4* firstProjection,
                                          const Matrix4* secondProjection,
                                          std::vector<TerrainTileRef>& out,
                                          std::vector<TerrainTileRef>& visible) {
  // Both lists and the cull count are reset first, so a view with a non-finite value yields empty
  // lists.
  out.clear();
  visible.clear();
  culledTiles_ = 0;
  if (!std::isfinite(view.zoom) || !std::isfinite(view.centerX) || !std::isfinite(view.centerY) ||
      !std::isfinite(view.scale) || !std::isfinite(view.elevationOffset)) {
    return;
  }
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixModelView);
  // Pushed and popped, so the shared model-view stack is left as it was found.
  matrices.push();
  VXViewState::loadModelView(view.currentCamera(), view.angle,
                             static_cast<float>(view.viewportHeight), true);
  matrices.scaleUniform(view.density * view.scale);
  matrices.translate(0.0f, 0.0f, -view.elevationOffset);
  const Matrix4 modelView = matrices.top(kMatrixModelView);
  matrices.pop();
  // Both frusta share the model-view and differ only in projection, one for each list.
  const Frustum detailedFrustum = makeFrustum(modelView, firstProjection);
  const Frustum zoomFrustum = makeFrustum(modelView, secondProjection);

  // Zoom 10 lists detailed tiles at level 14 and view tiles at level 13. Zoom 16 lists both at
  // level 16, so keys of the two lists can coincide.
  const int zoom = saturatingTruncate(view.zoom);
  std::vector<TerrainTileRef> detailed;
  std::vector<TerrainTileRef> zoomTiles;
  if (const auto box = grownBox(view.visibleAreas[3])) {
    tilesCoveringBox(*box, std::max(zoom, kDetailedMinLevel), detailed);
  }
  if (const auto box = grownBox(view.visibleAreas[0])) {
    tilesCoveringBox(*box, zoom <= kCoarseZoomLimit ? kCoarseZoomLimit + 1 : zoom, zoomTiles);
  }

  std::unordered_set<TerrainTileKey> listed;
  // Detailed tiles that pass go to both out and visible, and their keys go to listed.
  for (const TerrainTileRef& ref : detailed) {
    const auto [minimum, maximum] = tileBounds(ref);
    if (!boxVisible(detailedFrustum, view, ref.box, minimum, maximum)) {
      ++culledTiles_;
      continue;
    }
    out.push_back(ref);
    visible.push_back(ref);
    listed.insert(ref.key);
  }
  for (const TerrainTileRef& ref : zoomTiles) {
    const auto [minimum, maximum] = tileBounds(ref);
    if (!boxVisible(zoomFrustum, view, ref.box, minimum, maximum)) {
      ++culledTiles_;
      continue;
    }
    // A view tile adds nothing when its own key is already listed. Otherwise its parent goes to
    // visible only, and just once, so the four children of one parent add it a single time. Culled
    // view tiles are counted in culledTiles_ before this test.
    TerrainTileRef parent;
    if (listed.count(ref.key) != 0 || !ref.parent(parent) || listed.count(parent.key) != 0) {
      continue;
    }
    visible.push_back(parent);
    listed.insert(parent.key);
  }
}
