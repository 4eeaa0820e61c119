#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/items/labels/IconRecord.h"
#include "shared/vxcc/overlays/clusters/ClusterHit.h"
#include "shared/vxcc/overlays/clusters/ClusterItem.h"
#include "shared/vxcc/overlays/clusters/GridCluster.h"
#include "shared/vxcc/style/IconStyle.h"

class StyleCollection;

// Groups the places of one cluster layer whose icons would overlap on screen. The
// visible area is covered by a raster of small cells turned with the map; each cluster
// claims the cells under a square box around its centre, and two clusters claiming one
// cell merge. Clusters survive a run while all their members are still fed and the map
// was not zoomed in by more than 1.2, so groups do not flicker while the map pans or
// zooms out.
//
// One label pass: loadStyle (and clear when forced), addCandidate for every place,
// cluster, publish; the queries answer from the last publish until the next. The grid
// has no lock: its owner guards it.
class ClusterGrid {
 public:
  struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
  };
  // Four world points around the area to cluster, in order around it, such that turned
  // by minus the bearing the first has the smallest and the third the largest coordinates.
  using Corners = std::array<WorldPoint, 4>;

  // The style's icon entry whose copy draws the clusters.
  static constexpr uint16_t kClusterIconCode = 42;
  // A map place's type code is its category plus this.
  static constexpr int32_t kMapTypeOffset = 3;
  // Map places of this type code are never merged by their names.
  static constexpr uint16_t kUnmergedNameTypeCode = 303;

  // `baseCells` cells along the shorter side of the view; box sizes follow the screen scale.
  ClusterGrid(int32_t layerId, uint32_t baseCells, float screenScale);
  ~ClusterGrid();

  ClusterGrid(const ClusterGrid&) = delete;
  ClusterGrid& operator=(const ClusterGrid&) = delete;

  int32_t layerId() const { return layerId_; }

  // Copies the style's cluster icon once; a style without one gives a default entry.
  void loadStyle(const StyleCollection& style);
  // Copies the cluster icon again when the grid holds one, after a style change.
  void reloadStyle(const StyleCollection& style);
  // The grid's copy of the cluster icon, null until loaded.
  const IconStyle* clusterStyle() const { return clusterStyle_ ? &*clusterStyle_ : nullptr; }

  // Feeds one place for the next run. Kind 1 is a custom place with its own type; any
  // other kind a map place whose category is `type`. A place of the last publish comes
  // back as it was published; a place fed twice is kept once.
  void addCandidate(int32_t x, int32_t y, int32_t kind, int32_t id, int32_t type,
                    std::string_view name, int32_t extra, int32_t offsetX, int32_t offsetY);
  // One run over the fed places. `mapScale` is screen points per world unit; `force`
  // asks for a full refresh. The centre is taken for the caller's symmetry and unused.
  // A degenerate view or map scale ends the run before anything changes.
  void cluster(const Corners& corners, double bearingDegrees, double mapScale, double centerX,
               double centerY, bool force);
  // Ends the run: appends a marker per cluster and per single map place to the list of
  // its category in `output` (an empty span publishes none; a category past its end
  // gets none) and keeps the clusters for the next run.
  void publish(std::span<std::vector<IconRecord>> output);

  // The place at (x, y) stood alone at the last publish.
  bool isSingle(int32_t x, int32_t y) const;
  // The place gives its cluster's icon.
  bool isRepresentative(int32_t x, int32_t y, int32_t kind, int32_t id, int32_t type) const;
  // The kept cluster holding the place, or null.
  const GridCluster* findCluster(int32_t x, int32_t y, int32_t kind, int32_t id,
                                 int32_t type) const;
  // The cluster nearest to a tap, in world units, when it lies within `radius`: its
  // visible custom places go to `customHits`, its map places to `mapHits`, and the
  // leader's list and index are reported. True when either list holds anything.
  bool clustersAt(double x, double y, double radius, std::vector<ClusterHit>& customHits,
                  std::vector<ClusterHit>& mapHits, bool& leaderIsCustom,
                  int32_t& leaderIndex) const;
  // Back to the constructed state, except for the fed places, the style copy, the view
  // and the scales.
  void clear();

  // The places fed since the last run, in the order they came.
  std::span<const ClusterItem> candidates() const { return candidates_; }
  // The kept clusters of the last publish.
  std::span<const std::unique_ptr<GridCluster>> clusters() const { return clusters_; }
  uint32_t columns() const { return columns_; }
  uint32_t rows() const { return rows_; }
  double referenceScale() const { return referenceScale_; }

 private:
  struct BoxSizes {
    double single = 0.0;
    double custom = 0.0;
    double group = 0.0;
  };

  static ClusterItemKey keyOf(int32_t x, int32_t y, int32_t kind, int32_t id, int32_t type);

  // False when the snapped box is empty; `zoomedIn` tells whether the map scale grew.
  bool setView(const Corners& corners, double bearingDegrees, double mapScale, bool& zoomedIn);
  void gridPosition(int32_t x, int32_t y, int32_t offsetX, int32_t offsetY, double& gx,
                    double& gy) const;
  CellRange boxRange(double gx, double gy, double side) const;
  void keepSurvivors(std::vector<std::unique_ptr<GridCluster>> previous);
  void publishSingle(const ClusterItem& member, std::span<std::vector<IconRecord>> output);
  // Only map places get markers, and only of categories the output holds.
  static void appendMarker(std::span<std::vector<IconRecord>> output, const ClusterItem& item,
                           int32_t x, int32_t y, int32_t count, bool custom);
  static void appendClusterMarker(std::span<std::vector<IconRecord>> output,
                                  const GridCluster& cluster);
  void placeCandidate(ClusterItem item, double side);
  void placeCluster(GridCluster& cluster);
  void absorb(GridCluster& cluster, GridCluster& other);
  void releaseCluster(uint16_t id);
  void setCellsInExtent(const CellRange& extent, uint16_t from, uint16_t to);
  uint16_t& cell(int32_t column, int32_t row) {
    return cells_[static_cast<size_t>(row) * columns_ + static_cast<size_t>(column)];
  }
  // Makes an empty cluster in the next slot; null once the 16-bit ids ran out.
  GridCluster* newCluster();

  int32_t layerId_;
  uint32_t baseCells_;
  uint32_t columns_;
  uint32_t rows_;
  std::vector<uint16_t> cells_;
  // Slot n holds the cluster with id n during a run (slot 0 stays empty); after a
  // publish, the kept clusters from slot 0 on.
  std::vector<std::unique_ptr<GridCluster>> clusters_;
  std::unordered_set<uint64_t> singles_;
  std::vector<ClusterItem> candidates_;  // in the order they were fed
  std::unordered_map<ClusterItemKey, size_t, ClusterItemKeyHash> candidateIndex_;
  std::unordered_map<ClusterItemKey, ClusterItem, ClusterItemKeyHash> lastMembers_;
  std::unordered_set<ClusterItemKey, ClusterItemKeyHash> representatives_;
  // Members of the kept clusters -> the first kept cluster holding them.
  std::unordered_map<ClusterItemKey, size_t, ClusterItemKeyHash> memberClusters_;
  // Places that found no cluster id left in this run; published as singles.
  std::vector<ClusterItem> overflow_;
  // The places left alone at the last publish, published again after a stopped run.
  std::vector<ClusterItem> publishedSingles_;
  // The last run stopped on a bad view and changed nothing.
  bool runStopped_ = false;
  // Box sides in screen points, and as world lengths at the current map scale.
  std::array<int32_t, 3> boxPoints_{};
  BoxSizes boxWorld_;
  Corners corners_{};
  float bearing_ = 0.0f;
  double sin_ = 0.0;
  double cos_ = 1.0;
  double sinNegative_ = 0.0;
  double cellWidth_ = 0.0;
  double cellHeight_ = 0.0;
  double mapScale_ = 0.0;
  double referenceScale_ = 0.0;
  std::optional<IconStyle> clusterStyle_;
};
