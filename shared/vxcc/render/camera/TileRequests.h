#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/data/access/TileQueryResult.h"
#include "shared/vxcc/view/VXViewState.h"

// One tile whose data the visible-tile selector wants: key = (kind & 3) | (id << 2).
struct TileRequest {
  uint32_t key = 0;
  uint8_t byte = 0;
  uint32_t distance = 0;
};

// Urgent tiles (byte bit 7) first, then by the byte's low 5 bits, then nearer first,
// then by key.
struct TileRequestOrder {
  bool operator()(const TileRequest& a, const TileRequest& b) const;
};

// Requests in request order, each key at most once.
class TileRequestSet {
 public:
  // False when a request with this key is already in the set.
  bool insert(const TileRequest& request);
  void clear();
  std::size_t size() const { return ordered_.size(); }
  const std::set<TileRequest, TileRequestOrder>& ordered() const { return ordered_; }

 private:
  std::set<TileRequest, TileRequestOrder> ordered_;
  std::unordered_set<uint32_t> keys_;
};

// What the selector asks of its owner: whether a tile needs its data (1 = yes), and
// the two reports of the keys to fetch.
struct TileRequestCallbacks {
  std::function<int(uint32_t key, const VXViewState& view, int mode)> tileNeedsUpdate;
  std::function<void(const std::vector<uint32_t>& keys, const VXViewState& view)> onLayersUpdate;
  std::function<int(const std::vector<uint32_t>& keys, const VXViewState& view, int mode)>
      onTileUpdated;
};

// The selector's side of a request cycle.
struct TileRequestSelector {
  TileRequestCallbacks callbacks;
  std::vector<TileRequest> requests;
};

// Appends the tiles of the slot's group of `kind` whose box meets `query` (edges
// touching count) to `out`, in list order. A slot past the list does nothing.
void selectTilesInBox(const std::vector<TileQueryResult>& results, std::size_t slot,
                      const MercatorBox& query, TileKind kind, TileGroup& out);

// Whole-pixel distance between a tile box's centre and the view centre.
uint32_t tileDistance(const std::array<int32_t, 4>& box, int32_t centerX, int32_t centerY);

void collectTileRequests(TileRequestSelector& selector, const TileGroup& group,
                         const VXViewState& view, int32_t centerX, int32_t centerY, int mode);

// Mode 1 adds to the selector's pending requests; any other mode starts them afresh.
void queueTileRequests(TileRequestSelector& selector, const VXViewState& view,
                       const TileGroup& roads, const TileGroup& shapes, const TileGroup& places,
                       TileRequestSet& requestSet, int mode);

// Reports the set's keys in request order; answers what the second report answers.
int issueTileRequests(TileRequestSelector& selector, const VXViewState& view,
                      const TileRequestSet& requestSet, int mode);
