// The frame's terrain steps: whether this frame draws terrain, the view's clearance above the
// highest ground about the centre, the terrain view switch and the reset at style switches.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/ElevationHeightSource.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Sampled heights spanning less than this many metres about the view make the terrain
// flat: the frame is drawn as the plain 3D map.
constexpr float kFlatTerrainSpan = 40.0f;
constexpr int kFlatnessSamples = 16;
// The flatness box is the first view area grown to this many times its size.
constexpr double kFlatnessBoxGrowth = 4.0;
// The view's clearance above the highest ground sampled, in metres.
constexpr float kClearance = 10.0f;
// How far from the centre the clearance samples lie, in screen points.
constexpr float kClearanceSampleDistance = 100.0f;

bool validBox(const MercatorBox& box) {
  return box.minX <= box.maxX && box.minY <= box.maxY;
}

// The first view area grown about its centre to four times its width and height.
MercatorBox flatnessBoxAbout(const MercatorBox& area) {
  const double centreX = (static_cast<double>(area.minX) + area.maxX) / 2.0;
  const double centreY = (static_cast<double>(area.minY) + area.maxY) / 2.0;
  const double halfWidth = (static_cast<double>(area.maxX) - area.minX) * 0.5 * kFlatnessBoxGrowth;
  const double halfHeight = (static_cast<double>(area.maxY) - area.minY) * 0.5 * kFlatnessBoxGrowth;
  return {saturatingTruncate(centreX - halfWidth), saturatingTruncate(centreY - halfHeight),
          saturatingTruncate(centreX + halfWidth), saturatingTruncate(centreY + halfHeight)};
}

// The box still serves while the view's area centre lies within the area's smaller extent
// of the box's centre.
bool flatnessBoxServes(const MercatorBox& box, const MercatorBox& area) {
  if (!validBox(box) || !validBox(area)) {
    return false;
  }
  const double dx = (static_cast<double>(box.minX) + box.maxX) / 2.0 -
                    (static_cast<double>(area.minX) + area.maxX) / 2.0;
  const double dy = (static_cast<double>(box.minY) + box.maxY) / 2.0 -
                    (static_cast<double>(area.minY) + area.maxY) / 2.0;
  const double extent = std::min(static_cast<double>(area.maxX) - area.minX,
                                 static_cast<double>(area.maxY) - area.minY);
  return std::sqrt(dx * dx + dy * dy) <= extent;
}

// Whether every elevation tile under the box is on the device or known not to exist: until
// then the ground there reads 0 m, and a box sampled flat may not be flat.
bool heightsPresent(ElevationManager& elevations, const MercatorBox& box) {
  constexpr int64_t kWorldSide = int64_t{1} << 25;
  constexpr int64_t kTileSide = int64_t{1} << 15;
  const auto tileIndex = [](int32_t value) {
    return std::clamp<int64_t>(value, 0, kWorldSide - 1) / kTileSide;
  };
  for (int64_t column = tileIndex(box.minX); column <= tileIndex(box.maxX); ++column) {
    for (int64_t row = tileIndex(box.minY); row <= tileIndex(box.maxY); ++row) {
      const uint32_t id = ElevationManager::tileIdAt(static_cast<int32_t>(column * kTileSide),
                                                     static_cast<int32_t>(row * kTileSide),
                                                     ElevationManager::kQueryLevel);
      if (!elevations.isTileAvailable(id)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void MapRenderer::createTerrainRenderer(const VXInitParameters& parameters) {
  if (mapAccess_ != nullptr) {
    terrainHeights_ = std::make_unique<ElevationHeightSource>(mapAccess_->elevationManager());
  }
  terrainRenderer_ = std::make_unique<TerrainRenderer>(this, mapAccess_, matcher_, currentStyle_,
                                                       parameters.renderCacheCapacity);
}

void MapRenderer::setViewTerrain(bool on) {
  if (terrainRenderer_ != nullptr) {
    terrainRenderer_->setViewTerrain(on);
  }
}

void MapRenderer::resetTerrain() {
  if (terrainRenderer_ != nullptr) {
    terrainRenderer_->reset();
  }
  // A terrain frame sampled its flatness with the previous style's heights no more than with
  // this one's, but the box is cheap to sample again.
  flatnessBox_ = MercatorBox{};
}

const TerrainHeightSource* MapRenderer::terrainHeights() const {
  return terrainHeights_.get();
}

int MapRenderer::terrainLevel() const {
  const StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  return style != nullptr ? style->terrainLevel(style->detailLevel())
                          : StyleCollection::kTerrainLevel;
}

bool MapRenderer::terrainWanted() const {
  const VXViewState& view = frameView_;
  const bool usableView = std::isfinite(view.zoom) && std::isfinite(view.centerX) &&
                          std::isfinite(view.centerY) && std::isfinite(view.scale) &&
                          view.scale > 0.0f;
  return terrainRenderer_ != nullptr && terrainRenderer_->viewTerrain() && usableView &&
         saturatingTruncate(view.zoom) > terrainLevel();
}

void MapRenderer::decideTerrain(bool is3D) {
  frameSetup_.terrainActive = false;
  if (!terrainWanted()) {
    flatTerrain_ = false;
    return;
  }
  const VXViewState& view = frameView_;
  frameSetup_.terrainActive = is3D;
  if (!is3D) {
    flatTerrain_ = false;
    return;
  }
  if (!terrainRenderer_->flatnessCheck()) {
    flatTerrain_ = false;
  } else if (!flatnessBoxServes(flatnessBox_, view.visibleAreas[0])) {
    // Sampled again only when the view moved away from the last box; the result holds
    // meanwhile, either way.
    flatnessBox_ = flatnessBoxAbout(view.visibleAreas[0]);
    float lowest = 0.0f;
    float highest = 0.0f;
    flatTerrain_ = mapAccess_ != nullptr &&
                   TerrainRenderer::elevationRange(&mapAccess_->elevationManager(), flatnessBox_,
                                                   kFlatnessSamples, lowest, highest) &&
                   highest - lowest < kFlatTerrainSpan;
    // Ground found flat while some of its heights were still on their way is sampled again
    // next frame.
    if (flatTerrain_ && !heightsPresent(mapAccess_->elevationManager(), flatnessBox_)) {
      flatnessBox_ = MercatorBox{};
    }
  }
  if (flatTerrain_) {
    frameSetup_.terrainActive = false;
  }
}

void MapRenderer::sampleTerrainClearance(VXViewState& view) {
  if (terrainHeights_ == nullptr) {
    view.elevationOffset = kClearance;
    return;
  }
  const float d = kClearanceSampleDistance / view.density / view.scale;
  const double x = view.centerX;
  const double y = view.centerY;
  const double samples[5][2] = {
      {x, y}, {x - d, y - d}, {x + d, y - d}, {x - d, y + d}, {x + d, y + d}};
  float highest = -std::numeric_limits<float>::infinity();
  for (const auto& sample : samples) {
    highest = std::max(highest, terrainHeights_->heightAt(saturatingTruncate(sample[0]),
                                                          saturatingTruncate(sample[1])));
  }
  // While the marker stands on a bridge, the view clears the bridge, not the valley below.
  if (terrainRenderer_->isMarkerHeld()) {
    highest = std::max(highest, std::trunc(terrainRenderer_->heldHeight()));
  }
  view.elevationOffset = highest + kClearance;
}

void MapRenderer::collectTerrainTiles(VXViewState& selection) {
  // The detailed tiles and those of the view's own zoom, through the frame's projection.
  std::vector<TerrainTileRef>& visible = terrainRenderer_->visibleTiles();
  visible.clear();
  terrainDetailTiles_.clear();
  terrainRenderer_->collectVisibleTiles(frameView_, nullptr, nullptr, terrainDetailTiles_, visible);
  // A tile's picture is drawn from the area and road tiles under its whole box, and the
  // coarser tiles reach past the view's first area: the selector builds those tiles too.
  MercatorBox& area = selection.visibleAreas[0];
  for (const TerrainTileRef& ref : visible) {
    area.minX = std::min(area.minX, ref.box.minX);
    area.minY = std::min(area.minY, ref.box.minY);
    area.maxX = std::max(area.maxX, ref.box.maxX);
    area.maxY = std::max(area.maxY, ref.box.maxY);
  }
}

void MapRenderer::drawTerrain() {
  terrainRenderer_->draw();
  passEnded(FramePassObserver::kAreas);
}
