#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"

#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/items/tiles/TrafficLines.h"
#include "shared/vxcc/view/VXViewState.h"

TrafficRenderer::TrafficRenderer(TileRenderBuilder& builder) : builder_(builder) {}

void TrafficRenderer::setDisplayFlag(bool shown) {
  flowsShown_.store(shown);
  builder_.trafficDisplay.store(shown);
  VXRedrawFlags::instance().raise();
}

void TrafficRenderer::trafficCleanUp(const std::vector<uint32_t>& tileIds) {
  {
    std::lock_guard guard(changedLock_);
    changedTiles_.insert(tileIds.begin(), tileIds.end());
  }
  tilesUpdated_.store(true);
  VXRedrawFlags::instance().raise();
}

bool TrafficRenderer::takeChangedTile(uint32_t tileId) {
  std::lock_guard guard(changedLock_);
  if (changedTiles_.erase(tileId) == 0) {
    return false;
  }
  tilesUpdated_.store(true);
  return true;
}

bool TrafficRenderer::buildIncidentTile(const std::vector<VisibleRoadTile>& visible,
                                        const VXViewState& view) {
  if (!flowsShown() || visible.empty() || !tilesUpdated_.exchange(false)) {
    return false;
  }
  bool rebuilt = false;
  for (const VisibleRoadTile& entry : visible) {
    if (entry.tile == nullptr || entry.roadTile == nullptr) {
      continue;
    }
    std::vector<uint16_t> codes;
    int zoom = -1;
    {
      std::lock_guard guard(entry.tile->tileLock);
      zoom = entry.tile->styleZoom;
      for (const auto& [code, queue] : entry.tile->attributeQueues.queues()) {
        codes.push_back(code);
      }
    }
    if (zoom < 0 || codes.empty()) {
      continue;
    }
    buildTileAttributeGeometry(builder_, 0, *entry.tile, codes, *entry.roadTile, zoom,
                               view.density);
    rebuilt = true;
  }
  return rebuilt;
}

void TrafficRenderer::drawIncidents(const VXViewState& /*view*/, bool /*view3D*/) {}

void TrafficRenderer::requestVisibleTraffic(const MercatorBox& /*area*/, float /*zoom*/) {}
