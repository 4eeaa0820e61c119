#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

class RouteManager;
class StyleCollection;
struct VXViewState;

// The routes the map shows, each prepared for drawing once and kept until its data or the
// view make it stale. A member of the renderer; its layer update runs on the selector's
// worker after each tile pass.
class RouteLayer {
 public:
  explicit RouteLayer(RouteManager* routeManager);
  RouteLayer(const RouteLayer&) = delete;
  RouteLayer& operator=(const RouteLayer&) = delete;

  // The minimum zoom of the route's start and destination flags (custom places 0 and 1): that
  // of the style's record of the route code at zoom 18, 4 without a style or such a record.
  static uint16_t customPoiStyleValue(const StyleCollection* style);

  // Brings the layer's routes in line with the route manager's. Without a route manager the
  // layer holds no route and the update does nothing.
  void update(const VXViewState& view, bool view3D);
  std::size_t routeCount();
  // GL thread, each frame: the route points within the view, then the routes themselves.
  // The layer holds route ids only until routes bring their geometry: no points, no drawing.
  int countVisibleRoutePoints(const VXViewState& view, bool view3D);
  void draw(const VXViewState& view, bool view3D);
  // GL thread, in pop-up frames: the drawn route for the label pass to keep clear, as an
  // integer Mercator origin and points relative to it; no points while no route is drawn.
  void collectRouteLabels(vec2<int32_t>& origin, std::vector<vec2<int32_t>>& points);

  // The layer's own wish to draw its routes as in navigation; each frame derives the
  // navigation drawing from it and the renderer's navigation mode.
  void setNavigationStyle(bool on) { navigationStyle_.store(on, std::memory_order_relaxed); }
  bool navigationStyle() const { return navigationStyle_.load(std::memory_order_relaxed); }
  void setNavigationDrawing(bool on) { navigationDrawing_.store(on, std::memory_order_relaxed); }
  bool navigationDrawing() const { return navigationDrawing_.load(std::memory_order_relaxed); }
  // Whether the computed routes may be drawn; off until allowed. Changing it asks for a frame.
  void setRouteRenderingAllowed(bool allowed);
  bool routeRenderingAllowed() const { return renderingAllowed_.load(std::memory_order_relaxed); }
  // Whether navigation draws the route split at the position, the part ahead apart.
  void setSplitRoute(bool split) { splitRoute_.store(split, std::memory_order_relaxed); }
  bool splitRoute() const { return splitRoute_.load(std::memory_order_relaxed); }
  // Drops every route but the current one (all of them when `keepCurrent` is false).
  void clearRoutes(bool keepCurrent);
  // Every route is built again by the next update.
  void invalidateRoutes();
  // Draws the route as a pedestrian route or not; the id joins or leaves the pedestrian set
  // whether or not the layer holds the route. Whether it does.
  bool setPedestrianRoute(int routeId, bool on);

 private:
  // A route the layer holds and the marks its next build reads.
  struct HeldRoute {
    explicit HeldRoute(int routeId) : id(routeId) {}
    const int id;
    std::atomic<bool> dirty{false};
    std::atomic<bool> pedestrian{false};
  };

  RouteManager* routeManager_;
  // Guards routes_, current_ and pedestrianIds_; the marks of a route are written under the
  // read lock.
  std::shared_mutex lock_;
  std::vector<std::shared_ptr<HeldRoute>> routes_;
  // One of routes_, or null.
  HeldRoute* current_ = nullptr;
  std::unordered_set<int> pedestrianIds_;
  std::atomic<bool> navigationStyle_{false};
  std::atomic<bool> navigationDrawing_{false};
  std::atomic<bool> renderingAllowed_{false};
  std::atomic<bool> splitRoute_{false};
};
