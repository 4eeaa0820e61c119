/*
 * Selects the render tiles a view needs, in two halves that share state under lock_. update stores
 * the view, queries the version's tile trees (or the cached slot results) for area 0 and wakes the
 * selector worker. runCycle snapshots the latest selection under the lock and issues requests to
 * the owner outside it. It then cancels downloads of tiles that dropped out since its previous
 * cycle. An off-screen view takes the same path through requestOffscreen, queryTrees and
 * runCycle's second pass, and stays pending until the owner answers 1.
 */
#include "shared/vxcc/render/camera/VisibleTiles.h"

#include <algorithm>
#include <iterator>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/LoadSearchTrees.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

// Below this integer zoom, a style whose world texture zoom is lower still queries shapes at this
// level.
constexpr int32_t kShapeDetailZoom = 11;
constexpr uint8_t kCancelComponents = 1;

bool sameBox(const MercatorBox& a, const MercatorBox& b) {
  return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// An inverted box is refused; a single-point box (min == max) passes.
bool validBox(const MercatorBox& box) {
  return box.minX <= box.maxX && box.minY <= box.maxY;
}

// Ids in the slot form tile id << 3 | version slot 0, the form render keys are made from.
void queryTree(const TileIndexTree& tree, const MercatorBox& area, int32_t level, TileGroup& out) {
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  tree.queryWithBoxes(TileBox{area.minX, area.minY, area.maxX, area.maxY}, level, ids, boxes,
                      levels);
  // The loop stops at the shortest of the three outputs. Each tile's level becomes its group byte,
  // which later orders its request through the urgency and priority bits.
  for (std::size_t i = 0; i < ids.size() && i < boxes.size() && i < levels.size(); ++i) {
    out.append(static_cast<int32_t>(ids[i] << 3),
               {boxes[i].x0, boxes[i].y0, boxes[i].x1, boxes[i].y1}, levels[i]);
  }
}

// Slot-0 ids of cached results whose box meets the area, moved into the slot form.
void filterCached(const std::vector<TileQueryResult>& caches, const MercatorBox& area,
                  TileKind kind, TileGroup& out) {
  TileGroup found(kind);
  selectTilesInBox(caches, 0, area, kind, found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    out.append(static_cast<int32_t>(static_cast<uint32_t>(found.ids[i]) << 3), found.boxes[i],
               found.bytes[i]);
  }
}

void copyGroup(const TileGroup& from, TileGroup& to) {
  to.clear();
  for (std::size_t i = 0; i < from.size(); ++i) {
    to.append(from.ids[i], from.boxes[i], from.bytes[i]);
  }
}

// Tiles of `before` that `after` no longer holds, as cancellation entries (id << 3 | slot).
std::vector<uint32_t> leftTheView(std::vector<int32_t> before, std::vector<int32_t> after) {
  // The arguments are copies, so sorting leaves the callers' lists untouched. set_difference keeps
  // duplicates by count: an id held twice before and once after is reported once.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::vector<int32_t> left;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(left));
  return {left.begin(), left.end()};
}

}  // namespace

VisibleTiles::VisibleTiles(MapAccess* access, StyleCollectionSlot* style, Handlers handlers,
                           bool threaded)
    : access_(access),
      style_(style),
      handlers_(std::move(handlers)),
      selector_("tileSelector", PeriodicThread::kWakeOnly, [this] { runCycle(); }) {
  if (threaded) {
    selector_.start();
  }
}

VisibleTiles::~VisibleTiles() {
  // Stops the worker before members are destroyed, so no cycle runs against a half-destroyed
  // object.
  selector_.stop();
}

VisibleTiles::QueryLevels VisibleTiles::queryLevels(float zoom, const StyleCollection* style) {
  QueryLevels levels;
  const int32_t i = saturatingTruncate(zoom);
  levels.places = i;
  levels.shapes = i;
  if (style == nullptr) {
    levels.roads = i;
    return levels;
  }
  const uint32_t detail = style->detailLevel();
  // Roads use the style's maximum functional class for its detail level; a negative zoom is passed
  // as 0.
  levels.roads = style->maxFunctionalClass(detail, static_cast<uint32_t>(std::max(i, 0)));
  const std::shared_ptr<const StyleContent> content = style->snapshot();
  if (content != nullptr && detail < content->worldTextureZoom.size()) {
    const int32_t textureZoom = content->worldTextureZoom[detail];
    // Example: zoom 7.8 gives 7, and a world texture zoom of 3 raises shapes to 11. At zoom 12
    // shapes stay at 12.
    if (textureZoom < i && i < kShapeDetailZoom) {
      levels.shapes = kShapeDetailZoom;
    }
  }
  return levels;
}

void VisibleTiles::queryInto(const VXViewState& view, Selection& out) {
  out.roads.clear();
  out.shapes.clear();
  out.places.clear();
  const MercatorBox& area = view.visibleAreas[0];
  if (access_ == nullptr || !validBox(area) || !std::isfinite(view.zoom)) {
    return;
  }
  const QueryLevels levels = queryLevels(view.zoom, style_ != nullptr ? style_->load() : nullptr);
  // One cache per version slot; a negative slot count leaves none.
  queryCaches_.resize(static_cast<std::size_t>(std::max(access_->slotCount(), 0)));
  bool changed = access_->slotCount() == 0;
  for (std::size_t slot = 0; slot < queryCaches_.size(); ++slot) {
    // changed is or-ed after the call, so every slot is loaded even after one has reported true.
    changed = loadSearchTrees(queryCaches_, *access_, slot, area, levels.roads, levels.shapes,
                              levels.places) ||
              changed;
  }
  // When any slot reports true, or there are no slots, the slot-0 trees are queried directly.
  // Otherwise the cached slot-0 results are filtered by the area.
  if (changed) {
    queryTree(access_->getRoadsTree(0), area, levels.roads, out.roads);
    queryTree(access_->getShapesTree(0), area, levels.shapes, out.shapes);
    queryTree(access_->getPoisTree(0), area, levels.places, out.places);
    return;
  }
  filterCached(queryCaches_, area, kTileKindRoads, out.roads);
  filterCached(queryCaches_, area, kTileKindShapes, out.shapes);
  filterCached(queryCaches_, area, kTileKindPlaces, out.places);
}

int VisibleTiles::update(const VXViewState& view, TileGroup& roads, TileGroup& shapes,
                         TileGroup& places) {
  bool rectangleChanged = false;
  {
    std::lock_guard guard(lock_);
    view_ = view;
    ++updates_;
    if (!sameBox(view.visibleAreas[0], viewRectangle_)) {
      viewRectangle_ = view.visibleAreas[0];
      rectangleChanged = true;
    }
  }
  // The handler runs with lock_ released, so it may call a locking method here without deadlocking
  // on the non-recursive mutex.
  if (rectangleChanged && handlers_.onTilesComplete) {
    handlers_.onTilesComplete();
  }
  int found = 0;
  {
    std::lock_guard guard(lock_);
    // The outputs are copies of current_, which the worker copies again under the same lock.
    // Neither side reads a group while the other writes it.
    queryInto(view, current_);
    copyGroup(current_.roads, roads);
    copyGroup(current_.shapes, shapes);
    copyGroup(current_.places, places);
    found = static_cast<int>(roads.size() + shapes.size() + places.size());
  }
  selector_.wakeUp();
  return found;
}

void VisibleTiles::requestOffscreen(const VXViewState& view) {
  std::lock_guard guard(lock_);
  offscreenView_ = view;
  offscreenRequested_ = true;
  // Clearing queried makes the next queryTrees serve this view, even if an earlier request was
  // already queried.
  offscreenQueried_ = false;
}

int VisibleTiles::queryTrees() {
  {
    std::lock_guard guard(lock_);
    if (!offscreenRequested_ || offscreenQueried_) {
      return -1;
    }
    queryInto(offscreenView_, offscreen_);
    offscreenQueried_ = true;
  }
  selector_.wakeUp();
  return 0;
}

bool VisibleTiles::caughtUp() {
  std::lock_guard guard(lock_);
  return updatesCycled_ == updates_;
}

bool VisibleTiles::offscreenQueried() {
  std::lock_guard guard(lock_);
  return offscreenQueried_;
}

void VisibleTiles::issue(const Selection& selection, const VXViewState& view, int offScreen,
                         int& answer) {
  TileRequestSelector requests;
  requests.callbacks = handlers_.tiles;
  TileRequestSet set;
  // Render keys are (tile id << 3 | slot) << 2 | component; the groups hold the slot form.
  queueTileRequests(requests, view, selection.roads, selection.shapes, selection.places, set,
                    offScreen);
  answer = issueTileRequests(requests, view, set, offScreen);
}

void VisibleTiles::runCycle() {
  VXViewState view;
  Selection selection;
  Selection offscreen;
  bool offscreenWork = false;
  VXViewState offscreenView;
  std::array<std::vector<uint32_t>, 3> left;
  bool report = false;
  uint64_t updatesTaken = 0;
  {
    std::lock_guard guard(lock_);
    view = view_;
    updatesTaken = updates_;
    // Off-screen work needs both a request and its query; a request not yet queried waits for
    // queryTrees.
    offscreenWork = offscreenQueried_ && offscreenRequested_;
    // Example: zoom going from 14.2 to 14.9 with the same whole-unit centre does not report.
    report = !hadCycle_ || offscreenWork ||
             saturatingTruncate(view.zoom) != saturatingTruncate(previousView_.zoom) ||
             saturatingTruncate(view.centerX) != saturatingTruncate(previousView_.centerX) ||
             saturatingTruncate(view.centerY) != saturatingTruncate(previousView_.centerY);
    busy_.store(true, std::memory_order_relaxed);
    // This order makes the cancellation kinds 0 places, 1 roads and 2 shapes.
    const TileGroup* groups[3] = {&current_.places, &current_.roads, &current_.shapes};
    for (std::size_t kind = 0; kind < 3; ++kind) {
      // Compares against the previous cycle, not the previous update, so tiles that came and went
      // between two cycles are never cancelled.
      left[kind] = leftTheView(previousIds_[kind], groups[kind]->ids);
      previousIds_[kind] = groups[kind]->ids;
    }
    copyGroup(current_.roads, selection.roads);
    copyGroup(current_.shapes, selection.shapes);
    copyGroup(current_.places, selection.places);
    if (offscreenWork) {
      offscreenView = offscreenView_;
      copyGroup(offscreen_.roads, offscreen.roads);
      copyGroup(offscreen_.shapes, offscreen.shapes);
      copyGroup(offscreen_.places, offscreen.places);
    }
    previousView_ = view;
    hadCycle_ = true;
  }
  int answer = 0;
  // Issued on private copies with the lock released, so update can refresh current_ meanwhile.
  // Each issue builds a fresh selector and set, so nothing carries over between passes.
  issue(selection, view, 0, answer);
  if (offscreenWork) {
    issue(offscreen, offscreenView, 1, answer);
    // The on-screen answer is overwritten. Only an off-screen answer of 1 ends the request; any
    // other answer leaves it pending for the next cycle.
    if (answer == 1) {
      std::lock_guard guard(lock_);
      offscreenQueried_ = false;
      offscreenRequested_ = false;
    }
  }
  {
    std::lock_guard guard(lock_);
    // Records the count taken at the start, not the current updates_. An update that arrived
    // during the cycle keeps caughtUp false until a later cycle takes it.
    updatesCycled_ = updatesTaken;
  }
  busy_.store(false, std::memory_order_relaxed);
  if (report) {
    // Reports the truncated zoom after the lock and the busy flag are released.
    VXCallbackRegistry::instance().invoke<void (*)(int)>(kViewChangedSlot,
                                                         saturatingTruncate(view.zoom));
  }
  if (access_ != nullptr) {
    for (uint32_t kind = 0; kind < 3; ++kind) {
      if (!left[kind].empty()) {
        access_->cancelTileDownloads(kind, left[kind], kCancelComponents);
      }
    }
  }
}
