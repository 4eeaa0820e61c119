#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class RoadRenderTile;
class RoadTile;
class TileRenderBuilder;
struct MercatorBox;
struct VXViewState;

// Live traffic on the map: which road tiles' traffic changed, whether flow lines are shown
// (the tile builder's traffic flag follows), and the rebuild of flow lines of visible tiles.
// The traffic manager reports changed tiles on its own thread; the renderer's tile pass
// takes them.
class TrafficRenderer {
 public:
  // A visible road tile whose flow lines may be rebuilt, with its bound road tile. The
  // handle keeps the tile alive should its cache evict it during the rebuild.
  struct VisibleRoadTile {
    std::shared_ptr<RoadRenderTile> tile;
    std::shared_ptr<const RoadTile> roadTile;
  };

  // Incident markers and the traffic manager's registration come with live traffic.
  explicit TrafficRenderer(TileRenderBuilder& builder);
  TrafficRenderer(const TrafficRenderer&) = delete;
  TrafficRenderer& operator=(const TrafficRenderer&) = delete;

  // Flow lines shown or not, without registering with the traffic manager; asks for a frame.
  void setDisplayFlag(bool shown);
  bool flowsShown() const { return flowsShown_.load(); }

  // Traffic thread: the tiles whose traffic changed; asks for a frame.
  void trafficCleanUp(const std::vector<uint32_t>& tileIds);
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

  // Each frame asks for the traffic of its first visible area at its zoom. Nothing is asked
  // while no traffic source exists.
  void requestVisibleTraffic(const MercatorBox& area, float zoom);

 private:
  TileRenderBuilder& builder_;
  std::atomic<bool> flowsShown_{false};
  std::atomic<bool> tilesUpdated_{false};
  std::mutex changedLock_;
  std::set<uint32_t> changedTiles_;  // under changedLock_
};
