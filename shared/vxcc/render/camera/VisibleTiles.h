#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/data/access/TileQueryResult.h"
#include "shared/vxcc/render/camera/TileRequests.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"

class MapAccess;
class StyleCollection;

// Chooses the tiles a frame needs: the frame's update queries the version's tile trees on
// the GL thread, and the selector worker asks the renderer which tiles need building, has
// them built and cancels the downloads of tiles that left the view. It also serves the
// off-screen view of an image request. The renderer builds one per map version and drops it
// while versions switch.
class VisibleTiles {
 public:
  struct Handlers {
    TileRequestCallbacks tiles;
    // The view rectangle changed: a running tile pass stops.
    std::function<void()> onTilesComplete;
  };
  // The tree levels of a view: road detail, shapes and places.
  struct QueryLevels {
    int32_t roads = 0;
    int32_t shapes = 0;
    int32_t places = 0;
  };
  // The callback registry slot told of a new integer zoom or centre.
  static constexpr std::size_t kViewChangedSlot = 12;

  // Starts the selector worker unless `threaded` is false (the caller then runs cycles).
  VisibleTiles(MapAccess* access, StyleCollectionSlot* style, Handlers handlers,
               bool threaded = true);
  // Stops and joins the selector worker.
  ~VisibleTiles();
  VisibleTiles(const VisibleTiles&) = delete;
  VisibleTiles& operator=(const VisibleTiles&) = delete;

  static QueryLevels queryLevels(float zoom, const StyleCollection* style);

  // GL thread, every frame: the tiles of the view's first area, copied into the outputs, and
  // a wake-up of the worker. Answers the number of tiles found.
  int update(const VXViewState& view, TileGroup& roads, TileGroup& shapes, TileGroup& places);
  // Hands the selector the view of an off-screen image; the next queryTrees serves it.
  void requestOffscreen(const VXViewState& view);
  // Off-screen trees for a pending request: 0 when queried now, -1 when none is pending or
  // it was queried already.
  int queryTrees();
  // One worker cycle: the tiles needing work are built and those that left are cancelled.
  void runCycle();

  void wakeSelector() { selector_.wakeUp(); }
  // Ends the selector worker and waits for it; the object stays until destroyed.
  void stopWorker() { selector_.stop(); }
  bool selectorRunning() const { return selector_.isRunning(); }
  bool busy() const { return busy_.load(std::memory_order_relaxed); }
  bool offscreenQueried();
  // Whether a worker cycle that took the view of the latest `update` has ended: its render
  // tiles are built, or wait for data.
  bool caughtUp();

 private:
  struct Selection {
    TileGroup roads{kTileKindRoads};
    TileGroup shapes{kTileKindShapes};
    TileGroup places{kTileKindPlaces};
  };

  void queryInto(const VXViewState& view, Selection& out);
  void issue(const Selection& selection, const VXViewState& view, int offScreen,
             int& answer);

  MapAccess* access_;
  StyleCollectionSlot* style_;
  Handlers handlers_;
  std::mutex lock_;
  VXViewState view_;             // under lock_
  MercatorBox viewRectangle_;    // under lock_
  Selection current_;            // under lock_
  std::vector<TileQueryResult> queryCaches_;  // under lock_
  VXViewState offscreenView_;    // under lock_
  Selection offscreen_;          // under lock_
  bool offscreenRequested_ = false;  // under lock_
  bool offscreenQueried_ = false;    // under lock_
  uint64_t updates_ = 0;             // under lock_
  // updates_ as the last ended cycle took it; under lock_.
  uint64_t updatesCycled_ = 0;
  // The worker's own.
  VXViewState previousView_;
  bool hadCycle_ = false;
  std::array<std::vector<int32_t>, 3> previousIds_;
  std::atomic<bool> busy_{false};
  PeriodicThread selector_;
};
