#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "shared/vxcc/traffic/TrafficObserver.h"
#include "shared/vxcc/view/VXViewState.h"

class CustomPoiLayer;
class RoadRenderTile;
class RoadTile;
class TileRenderBuilder;
class TrafficManager;

// Live traffic on the map: which road tiles' traffic changed, whether flow lines and incident
// markers are shown (the tile builder's traffic flag follows the flow lines), and the rebuild
// of flow lines of visible tiles. While either layer is on it is a display observer of the
// traffic manager, whose handle it holds: the manager reports changed tiles on its own
// thread, the renderer's tile pass takes them.
class TrafficRenderer : public TrafficObserver {
 public:
  // A visible road tile whose flow lines may be rebuilt, with its bound road tile. The
  // handle keeps the tile alive should its cache evict it during the rebuild.
  struct VisibleRoadTile {
    std::shared_ptr<RoadRenderTile> tile;
    std::shared_ptr<const RoadTile> roadTile;
  };

  // `incidentMarkers` (may be null) is the place layer the incident markers are shown in.
  TrafficRenderer(TileRenderBuilder& builder, CustomPoiLayer* incidentMarkers);
  // Leaves the traffic manager's display observers.
  ~TrafficRenderer() override;

  // The incident layer on or off. On: registers with the running traffic manager unless
  // registered, adds the incident bit to its display mode and asks for the traffic of the
  // last frame's view. Off: clears the markers and removes the bit, unregistering once the
  // display mode is 0. Asks for a frame.
  void setMode1(bool on);
  // The flow layer on or off, as setMode1 with the flow bit; switched on, every visible tile's
  // flow lines are built again. Nothing changes when the layer already is so.
  void setMode2(bool on);
  bool incidentsShown() const { return incidentsShown_.load(); }
  // Flow lines shown or not, without registering with the traffic manager; asks for a frame.
  void setDisplayFlag(bool shown);
  bool flowsShown() const { return flowsShown_.load(); }
  // Whether the host shows incidents (1) or not (0); asks for a frame.
  void setDisplayOption(int32_t option);
  int32_t displayOption() const { return displayOption_.load(); }
  // The traffic manager while registered; empty otherwise.
  std::shared_ptr<TrafficManager> trafficManager();

  // Traffic thread: the tiles whose traffic changed; asks for a frame.
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override;
  void trafficCleanUp(const std::vector<uint32_t>& tileIds) override;
  // Tile pass: takes a tile out of the changed set; true (and the changed flag set) when it
  // was in it.
  bool takeChangedTile(uint32_t tileId);
  bool tilesUpdated() const { return tilesUpdated_.load(); }

  // Layer update after the visible tiles changed: with flows shown and changed tiles
  // reported, the flow lines of every visible tile are built again at its style zoom.
  // True when anything was rebuilt.
  bool buildIncidentTile(const std::vector<VisibleRoadTile>& visible, const VXViewState& view);
  // GL thread, the overlay pass: the incident markers. Nothing is held, so nothing is drawn.
  void drawIncidents(const VXViewState& view, bool view3D);

  // Each frame asks the registered traffic manager for the traffic of its first visible area
  // at its zoom; the view is kept for the layers switched on before the next frame.
  void requestVisibleTraffic(const MercatorBox& area, float zoom);

 private:
  // The manager registered with, registering with the running one when none is held.
  std::shared_ptr<TrafficManager> attach();
  // Adds (`on`) or removes a bit of the held manager's display mode; unregisters at mode 0.
  void switchDisplayBit(int32_t bit, bool on);
  // Asks the manager for the traffic of the last frame's view, once a frame has run.
  void requestLastView(TrafficManager& manager);

  TileRenderBuilder& builder_;
  CustomPoiLayer* incidentMarkers_;
  std::mutex managerLock_;
  std::shared_ptr<TrafficManager> manager_;  // under managerLock_
  MercatorBox lastArea_;                     // under managerLock_
  float lastZoom_ = 0.0f;                    // under managerLock_
  bool viewSeen_ = false;                    // under managerLock_
  std::atomic<bool> incidentsShown_{false};
  std::atomic<int32_t> displayOption_{0};
  std::atomic<bool> flowsShown_{false};
  std::atomic<bool> tilesUpdated_{false};
  std::mutex changedLock_;
  std::set<uint32_t> changedTiles_;  // under changedLock_
};
