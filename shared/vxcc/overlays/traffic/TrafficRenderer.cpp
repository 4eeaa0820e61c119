/*
 * Keeps the renderer registered as a display observer of the traffic manager while the incident or
 * the flow layer is on, and turns the manager's reports into rebuilds of visible tiles. setMode1
 * and setMode2 set or clear their bit in the manager's display mode through switchDisplayBit,
 * which registers on the first bit and unregisters once the mode reaches 0. requestVisibleTraffic
 * keeps each frame's view under managerLock_, so a layer switched on later can ask for it at once.
 * Changed tile ids come in on the traffic thread into a set under changedLock_ and raise
 * tilesUpdated_, which buildIncidentTile consumes. Calls into the manager are made outside
 * managerLock_.
 */
#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"

#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/items/tiles/TrafficLines.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

constexpr int32_t kIncidentBit = 1;
constexpr int32_t kFlowBit = 2;

}  // namespace

TrafficRenderer::TrafficRenderer(TileRenderBuilder& builder, CustomPoiLayer* incidentMarkers)
    : builder_(builder), incidentMarkers_(incidentMarkers) {}

// Unregistered here, while the overrides the manager calls still exist.
TrafficRenderer::~TrafficRenderer() {
  std::shared_ptr<TrafficManager> manager;
  {
    std::lock_guard guard(managerLock_);
    // Moving the handle out empties manager_, so trafficManager() returns empty while the renderer
    // unregisters outside the lock.
    manager = std::move(manager_);
  }
  if (manager != nullptr) {
    manager->removeDisplayObserver(this);
  }
}

std::shared_ptr<TrafficManager> TrafficRenderer::trafficManager() {
  std::lock_guard guard(managerLock_);
  return manager_;
}

std::shared_ptr<TrafficManager> TrafficRenderer::attach() {
  std::shared_ptr<TrafficManager> manager;
  {
    std::lock_guard guard(managerLock_);
    // Already registered: the held manager is returned without a second addDisplayObserver.
    if (manager_ != nullptr) {
      return manager_;
    }
    // With no running manager, manager_ stays empty and the caller gets an empty handle.
    manager_ = TrafficManager::getInstance();
    manager = manager_;
  }
  // Outside the lock: the manager may be notifying this renderer, which takes no lock of it.
  if (manager != nullptr) {
    manager->addDisplayObserver(this);
  }
  return manager;
}

void TrafficRenderer::switchDisplayBit(int32_t bit, bool on) {
  // Switching off only uses the held manager, so turning a layer off while unregistered does
  // nothing.
  std::shared_ptr<TrafficManager> manager = on ? attach() : trafficManager();
  if (manager == nullptr) {
    return;
  }
  // Example: mode 3 with flows turned off gives 3 & ~2 = 1, so the renderer stays registered for
  // incidents; turning incidents off then gives 0.
  const int32_t mode = on ? manager->getDisplayMode() | bit : manager->getDisplayMode() & ~bit;
  manager->setDisplayMode(mode);
  if (on) {
    requestLastView(*manager);
    return;
  }
  // The other layer still has its bit set, so the registration stays.
  if (mode != 0) {
    return;
  }
  {
    std::lock_guard guard(managerLock_);
    manager_.reset();
  }
  manager->removeDisplayObserver(this);
}

void TrafficRenderer::requestLastView(TrafficManager& manager) {
  MercatorBox area;
  float zoom = 0.0f;
  {
    std::lock_guard guard(managerLock_);
    if (!viewSeen_) {
      return;
    }
    // The view is copied under the lock and the manager is called outside it.
    area = lastArea_;
    zoom = lastZoom_;
  }
  manager.requestTrafficForDisplay(area.minX, area.minY, area.maxX, area.maxY, zoom);
}

void TrafficRenderer::setMode1(bool on) {
  incidentsShown_.store(on);
  if (on) {
    // Forces the next buildIncidentTile pass to run even when no tile change was reported.
    tilesUpdated_.store(true);
  } else if (incidentMarkers_ != nullptr) {
    incidentMarkers_->clearIncidentMarkers();
  }
  switchDisplayBit(kIncidentBit, on);
  VXRedrawFlags::instance().raise();
}

void TrafficRenderer::setMode2(bool on) {
  // Repeating the current state changes nothing and asks for no frame.
  if (flowsShown_.load() == on) {
    return;
  }
  flowsShown_.store(on);
  builder_.trafficDisplay.store(on);
  // Flow lines appear on every visible tile at the next layer update.
  if (on) {
    tilesUpdated_.store(true);
  }
  switchDisplayBit(kFlowBit, on);
  VXRedrawFlags::instance().raise();
}

void TrafficRenderer::setDisplayOption(int32_t option) {
  displayOption_.store(option);
  VXRedrawFlags::instance().raise();
}

void TrafficRenderer::setDisplayFlag(bool shown) {
  // Unlike setMode2, this neither registers nor forces a tile rebuild.
  flowsShown_.store(shown);
  builder_.trafficDisplay.store(shown);
  VXRedrawFlags::instance().raise();
}

void TrafficRenderer::trafficUpdateCore(const std::vector<uint32_t>& tileIds) {
  trafficCleanUp(tileIds);
}

void TrafficRenderer::trafficCleanUp(const std::vector<uint32_t>& tileIds) {
  {
    std::lock_guard guard(changedLock_);
    // A set, so a tile reported twice before the tile pass is taken once.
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
  // Raising the flag again lets the next buildIncidentTile call run even if it already consumed
  // the flag.
  tilesUpdated_.store(true);
  return true;
}

bool TrafficRenderer::buildIncidentTile(const std::vector<VisibleRoadTile>& visible,
                                        const VXViewState& view) {
  // The exchange comes last, so with flows hidden or no visible tiles the pending flag is kept for
  // a later pass.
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
      // Style zoom and queue codes are copied under the tile's lock; the geometry is built after
      // it is released.
      std::lock_guard guard(entry.tile->tileLock);
      zoom = entry.tile->styleZoom;
      for (const auto& [code, queue] : entry.tile->attributeQueues.queues()) {
        codes.push_back(code);
      }
    }
    // Tiles with a negative style zoom or no attribute queues are skipped.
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

void TrafficRenderer::requestVisibleTraffic(const MercatorBox& area, float zoom) {
  std::shared_ptr<TrafficManager> manager;
  {
    std::lock_guard guard(managerLock_);
    // Stored even with no manager held, so a layer switched on later can ask for this view through
    // requestLastView.
    lastArea_ = area;
    lastZoom_ = zoom;
    viewSeen_ = true;
    manager = manager_;
  }
  if (manager != nullptr) {
    manager->requestTrafficForDisplay(area.minX, area.minY, area.maxX, area.maxY, zoom);
  }
}
