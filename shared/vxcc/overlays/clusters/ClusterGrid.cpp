/*
 * Groups map places and custom places into clusters on a raster of cells laid over the view and
 * turned by its bearing. Each cell holds 0 or the id of the cluster that claims it, and an id is
 * that cluster's slot in clusters_. A frame first adds candidates. cluster() then fits the raster
 * to the view, keeps earlier clusters whose members all came back (unless a zoom-in rebuild is
 * due), and places the rest: each joins the first cluster found in its box or starts a new one,
 * and clusters whose boxes touch merge. publish() turns clusters with visible members beyond one
 * into cluster markers and the rest into single markers, recording keys for the lookup queries and
 * the next run.
 */
#include "shared/vxcc/overlays/clusters/ClusterGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Box sides in screen points at screen scale 1: a single place, a custom place, a group.
constexpr double kSinglePoints = 12.0;
constexpr double kCustomPoints = 14.0;
constexpr double kGroupPoints = 16.0;
// Pi / 180 as a float, so the bearing is rounded to float before its sine and cosine.
constexpr float kDegreesToRadians = 0.017453292f;
// Zooming in by this much rebuilds the clusters; zooming by it either way moves the
// reference scale.
constexpr double kRebuildZoomFactor = 1.2f;
// 65536 slots, one for each uint16_t id. newCluster refuses a slot beyond that, and the item goes
// to overflow.
constexpr size_t kMaxClusterSlots = std::numeric_limits<uint16_t>::max() + size_t{1};
// The raster has about base cells squared cells; a view with a far stretched side would
// otherwise ask for memory without bound.
constexpr uint64_t kMaxCells = uint64_t{1} << 22;

// Puts x in the high 32 bits and y in the low 32. The cast through uint32_t keeps negative
// coordinates distinct: (-1, 0) and (0, -1) give different keys.
uint64_t positionKey(int32_t x, int32_t y) {
  return static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y);
}

// For example, 12 points at screen scale 2.5 gives a side of 30.
int32_t boxPoints(double pointsAtScaleOne, float screenScale) {
  return saturatingTruncate(pointsAtScaleOne * static_cast<double>(screenScale));
}

}  // namespace

// Clamping baseCells to at least 1 keeps the raster non-empty; it starts square and all free. The
// world box sides start equal to the point sides and are divided by the map scale only when
// setView sees a scale change.
ClusterGrid::ClusterGrid(int32_t layerId, uint32_t baseCells, float screenScale)
    : layerId_(layerId),
      baseCells_(std::max<uint32_t>(baseCells, 1)),
      columns_(baseCells_),
      rows_(baseCells_),
      cells_(static_cast<size_t>(baseCells_) * baseCells_, 0),
      boxPoints_{boxPoints(kSinglePoints, screenScale), boxPoints(kCustomPoints, screenScale),
                 boxPoints(kGroupPoints, screenScale)},
      boxWorld_{static_cast<double>(boxPoints_[0]), static_cast<double>(boxPoints_[1]),
                static_cast<double>(boxPoints_[2])} {}

ClusterGrid::~ClusterGrid() = default;

// Loads once: a later call returns while a style is held. The snapshot is taken before the lock,
// and the entry is copied under the style mutex. When the entry is missing or null, an empty style
// carrying only the cluster icon code stands in.
void ClusterGrid::loadStyle(const StyleCollection& style) {
  if (clusterStyle_) {
    return;
  }
  const std::shared_ptr<const StyleContent> content = style.snapshot();
  // The renderer writes the entry's texture under the style mutex.
  std::lock_guard lock(style.styleMutex());
  const auto found = content->textures.find(kClusterIconCode);
  if (found != content->textures.end() && found->second != nullptr) {
    clusterStyle_ = *found->second;
  } else {
    clusterStyle_.emplace();
    clusterStyle_->id = kClusterIconCode;
  }
}

// Only a style already loaded is dropped and fetched again; before the first load this does
// nothing.
void ClusterGrid::reloadStyle(const StyleCollection& style) {
  if (!clusterStyle_) {
    return;
  }
  clusterStyle_.reset();
  loadStyle(style);
}

// Custom places keep their raw type, while every other kind is offset by kMapTypeOffset, so the
// two kinds do not share type codes. The sum is narrowed to 16 bits, and appendMarker subtracts
// the offset again.
ClusterItemKey ClusterGrid::keyOf(int32_t x, int32_t y, int32_t kind, int32_t id, int32_t type) {
  const int32_t typeCode = kind == ClusterItem::kCustomPlace ? type : type + kMapTypeOffset;
  return {x, y, kind, id, static_cast<uint16_t>(typeCode)};
}

// A key seen earlier in the same run is ignored, so the first call wins. candidateIndex_ maps each
// key to its position in candidates_, and cluster() empties both after placing.
void ClusterGrid::addCandidate(int32_t x, int32_t y, int32_t kind, int32_t id, int32_t type,
                               std::string_view name, int32_t extra, int32_t offsetX,
                               int32_t offsetY) {
  const ClusterItemKey key = keyOf(x, y, kind, id, type);
  if (candidateIndex_.count(key) != 0) {
    return;
  }
  candidateIndex_.emplace(key, candidates_.size());
  // A place of the last publish keeps what it was published with, so its cluster survives.
  if (const auto last = lastMembers_.find(key); last != lastMembers_.end()) {
    // The stored copy replaces every passed field, including name, offsets and extra.
    candidates_.push_back(last->second);
    return;
  }
  ClusterItem& item = candidates_.emplace_back();
  item.x = x;
  item.y = y;
  item.kind = kind;
  item.id = id;
  item.typeCode = key.typeCode;
  item.offsetX = offsetX;
  item.offsetY = offsetY;
  // A fresh item's priority is its type code.
  item.priority = key.typeCode;
  item.name = name;
  item.extra = extra;
}

// Every result is computed into locals and checked before any member is written. A rejected view
// therefore leaves the raster, scales and zoomedIn exactly as they were.
bool ClusterGrid::setView(const Corners& corners, double bearingDegrees, double mapScale,
                          bool& zoomedIn) {
  if (!std::isfinite(mapScale) || mapScale <= 0.0) {
    return false;
  }
  const float bearing = static_cast<float>(bearingDegrees) * kDegreesToRadians;
  const double sine = std::sin(static_cast<double>(bearing));
  const double cosine = std::cos(static_cast<double>(bearing));
  if (!std::isfinite(sine) || !std::isfinite(cosine)) {
    return false;
  }
  // Panning at one scale keeps the raster, so places keep their cells.
  uint32_t columns = columns_;
  uint32_t rows = rows_;
  double cellWidth = cellWidth_;
  double cellHeight = cellHeight_;
  BoxSizes boxWorld = boxWorld_;
  // Only a new map scale resizes the cells and the world box sides; a pan at the same scale reuses
  // the previous cell size.
  const bool scaleChanged = mapScale != mapScale_;
  if (scaleChanged) {
    const double a = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
    const double b = std::hypot(corners[2].x - corners[1].x, corners[2].y - corners[1].y);
    if (!std::isfinite(a) || !std::isfinite(b) || a <= 0.0 || b <= 0.0) {
      return false;
    }
    // The long side gets proportionally more cells: with 8 base cells, a = 300 and b = 100, the
    // raster is 24 columns by 8 rows, and both cells measure 12.5.
    const double stretched = a > b ? baseCells_ * a / b : baseCells_ * b / a;
    // Checked before truncation, so a huge ratio cannot reach the unsigned conversion.
    if (stretched > static_cast<double>(kMaxCells)) {
      return false;
    }
    const auto longSide = static_cast<uint32_t>(std::max(1, saturatingTruncate(stretched)));
    columns = a > b ? longSide : baseCells_;
    rows = a > b ? baseCells_ : longSide;
    cellWidth = a / columns;
    cellHeight = b / rows;
    // Box sides turn from screen points into world units by dividing by the map scale.
    boxWorld = {boxPoints_[0] / mapScale, boxPoints_[1] / mapScale, boxPoints_[2] / mapScale};
  }
  // The negated tests also reject NaN cell sizes.
  if (!(cellWidth > 0.0) || !(cellHeight > 0.0)) {
    return false;
  }
  // These rotate world points into the raster frame by the bearing; corners 0 and 2 are taken as
  // opposite corners.
  const auto turnedX = [&](const WorldPoint& p) { return cosine * p.x + sine * p.y; };
  const auto turnedY = [&](const WorldPoint& p) { return cosine * p.y - sine * p.x; };
  // Each bound is snapped to a multiple of the cell size with a one-cell margin, truncating toward
  // zero. With cellWidth 12.5, x = 37 gives trunc(1.96) = 1, so left is 12.5; x = 337 on the far
  // side gives trunc(27.96) = 27, so right is 337.5.
  const double left = cellWidth * std::trunc(turnedX(corners[0]) / cellWidth - 1.0);
  const double right = cellWidth * std::trunc(turnedX(corners[2]) / cellWidth + 1.0);
  const double top = cellHeight * std::trunc(turnedY(corners[0]) / cellHeight - 1.0);
  const double bottom = cellHeight * std::trunc(turnedY(corners[2]) / cellHeight + 1.0);
  if (!(left <= right) || !(top <= bottom) || !std::isfinite(right - left) ||
      !std::isfinite(bottom - top)) {
    return false;
  }
  // Continuing the example, (337.5 - 12.5) / 12.5 + 1 gives 27 columns.
  const double snappedColumns = std::trunc((right - left) / cellWidth + 1.0);
  const double snappedRows = std::trunc((bottom - top) / cellHeight + 1.0);
  if (snappedColumns * snappedRows > static_cast<double>(kMaxCells)) {
    return false;
  }

  // True only when the new scale exceeds the previous one; an unchanged scale reports false.
  zoomedIn = mapScale_ < mapScale;
  if (scaleChanged) {
    // With no reference held yet (0), the previous map scale becomes the reference.
    if (referenceScale_ == 0.0) {
      referenceScale_ = mapScale_;
    }
    mapScale_ = mapScale;
  }
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  boxWorld_ = boxWorld;
  bearing_ = bearing;
  sin_ = sine;
  cos_ = cosine;
  sinNegative_ = -sine;
  columns_ = static_cast<uint32_t>(snappedColumns);
  rows_ = static_cast<uint32_t>(snappedRows);
  // Every accepted view starts from an all-free raster, so all cell claims are made again each
  // run.
  cells_.assign(static_cast<size_t>(columns_) * rows_, 0);
  // Turns raster coordinates back into world space. corners_[0] is the raster origin that
  // gridPosition measures from.
  const auto turnBack = [&](double x, double y) {
    return WorldPoint{cosine * x - sine * y, sine * x + cosine * y};
  };
  corners_ = {turnBack(left, top), turnBack(right, top), turnBack(right, bottom),
              turnBack(left, bottom)};
  return true;
}

// Rotates the point's offset from the raster origin into the raster frame; subtracting
// sinNegative_ adds sine times dy, matching turnedX. Pixel offsets are divided by the map scale to
// become world units.
void ClusterGrid::gridPosition(int32_t x, int32_t y, int32_t offsetX, int32_t offsetY, double& gx,
                               double& gy) const {
  const double dx = x - corners_[0].x;
  const double dy = y - corners_[0].y;
  gx = cos_ * dx - sinNegative_ * dy + offsetX / mapScale_;
  gy = cos_ * dy + sinNegative_ * dx + offsetY / mapScale_;
}

// A box of the given side, centred on the point, becomes inclusive cell indices clamped to the
// raster, so a box partly off the raster lands on edge cells. With gx 30, side 12 and cellWidth
// 12.5, the columns are trunc(1.92) = 1 to trunc(2.88) = 2.
CellRange ClusterGrid::boxRange(double gx, double gy, double side) const {
  const auto clampTo = [](double value, uint32_t count) {
    return std::clamp(saturatingTruncate(value), 0, static_cast<int32_t>(count) - 1);
  };
  CellRange range;
  range.firstColumn = clampTo((gx - side / 2) / cellWidth_, columns_);
  range.lastColumn = clampTo((gx + side / 2) / cellWidth_, columns_);
  range.firstRow = clampTo((gy - side / 2) / cellHeight_, rows_);
  range.lastRow = clampTo((gy + side / 2) / cellHeight_, rows_);
  return range;
}

// The new cluster's id is its slot index. Null is returned once all 65536 slots are taken.
GridCluster* ClusterGrid::newCluster() {
  if (clusters_.size() >= kMaxClusterSlots) {
    return nullptr;
  }
  auto& slot = clusters_.emplace_back(std::make_unique<GridCluster>());
  slot->id = static_cast<uint16_t>(clusters_.size() - 1);
  return slot.get();
}

void ClusterGrid::cluster(const Corners& corners, double bearingDegrees, double mapScale,
                          double centerX, double centerY, bool force) {
  (void)centerX;
  (void)centerY;
  bool zoomedIn = false;
  // Remembers a rejected view so that publish repeats the previous output instead of an empty one.
  runStopped_ = !setView(corners, bearingDegrees, mapScale, zoomedIn);
  if (runStopped_) {
    return;
  }
  // The first run has no reference yet and counts as a zoom without bound.
  const double zoom =
      referenceScale_ > 0.0 ? mapScale_ / referenceScale_ : std::numeric_limits<double>::infinity();
  // A rebuild needs an unforced zoom-in of at least 1.2 times the reference. With a reference of
  // 1000, a new scale of 1300 (ratio 1.3) rebuilds and moves the reference. Zooming out to 800
  // (1000 / 800 = 1.25) rebuilds nothing but still moves the reference to 800.
  const bool rebuild = !force && zoomedIn && zoom >= kRebuildZoomFactor;
  if (force || referenceScale_ / mapScale_ > kRebuildZoomFactor || zoom > kRebuildZoomFactor) {
    referenceScale_ = mapScale_;
  }

  singles_.clear();
  memberClusters_.clear();
  overflow_.clear();
  std::vector<std::unique_ptr<GridCluster>> previous = std::move(clusters_);
  clusters_.clear();
  clusters_.emplace_back();  // slot 0 is never an id
  if (!rebuild) {
    // Kept clusters remove their members from candidateIndex_, so the loop below skips those
    // candidates.
    keepSurvivors(std::move(previous));
  }
  previous.clear();

  // Box sides are truncated to whole world units before placing.
  const double singleSide = std::trunc(boxWorld_.single);
  const double customSide = std::trunc(boxWorld_.custom);
  for (size_t i = 0; i < candidates_.size(); ++i) {
    ClusterItem& item = candidates_[i];
    if (candidateIndex_.count(item.key()) == 0) {
      continue;  // stayed in a kept cluster
    }
    const double side = item.kind == ClusterItem::kCustomPlace ? customSide : singleSide;
    // The item is moved out; candidates_ is cleared after the loop.
    placeCandidate(std::move(item), side);
  }
  candidates_.clear();
  candidateIndex_.clear();
}

// A kept cluster reuses its world position and gets a new raster position with its leader's
// offsets. Its box uses the group side, and placeCluster may still merge it with an earlier one.
void ClusterGrid::keepSurvivors(std::vector<std::unique_ptr<GridCluster>> previous) {
  for (std::unique_ptr<GridCluster>& old : previous) {
    if (old == nullptr) {
      continue;
    }
    // A cluster survives whole or not at all: a member that left changes the group.
    const bool whole =
        std::all_of(old->members.begin(), old->members.end(),
                    [&](const ClusterItem& m) { return candidateIndex_.count(m.key()) != 0; });
    if (!whole || clusters_.size() >= kMaxClusterSlots) {
      continue;
    }
    for (const ClusterItem& member : old->members) {
      candidateIndex_.erase(member.key());
    }
    GridCluster& kept = *clusters_.emplace_back(std::move(old));
    kept.id = static_cast<uint16_t>(clusters_.size() - 1);
    // A leader index outside the member list means no offset is applied.
    const bool hasLeader =
        kept.leader >= 0 && static_cast<size_t>(kept.leader) < kept.members.size();
    const ClusterItem* leader =
        hasLeader ? &kept.members[static_cast<size_t>(kept.leader)] : nullptr;
    gridPosition(kept.worldX, kept.worldY, leader ? leader->offsetX : 0,
                 leader ? leader->offsetY : 0, kept.gridX, kept.gridY);
    kept.range = boxRange(kept.gridX, kept.gridY, boxWorld_.group);
    kept.extent = kept.range;
    placeCluster(kept);
  }
}

// Scans the box row by row and joins the first claimed cell found. A cell pointing at a slot
// emptied by a merge counts as free and starts a new cluster.
void ClusterGrid::placeCandidate(ClusterItem item, double side) {
  double gx = 0.0;
  double gy = 0.0;
  gridPosition(item.x, item.y, item.offsetX, item.offsetY, gx, gy);
  const CellRange range = boxRange(gx, gy, side);
  uint16_t found = 0;
  for (int32_t row = range.firstRow; row <= range.lastRow && found == 0; ++row) {
    for (int32_t column = range.firstColumn; column <= range.lastColumn && found == 0; ++column) {
      found = cell(column, row);
    }
  }
  GridCluster* joined = found != 0 && found < clusters_.size() ? clusters_[found].get() : nullptr;
  if (joined == nullptr) {
    joined = newCluster();
  }
  if (joined == nullptr) {
    // With no slot left, the item is kept aside and published as a single marker.
    overflow_.push_back(std::move(item));
    return;
  }
  joined->members.push_back(std::move(item));
  // The extent keeps every cell the cluster's boxes have covered, so placeCluster can clear stale
  // claims.
  joined->extent.widen(range);
  const auto n = static_cast<double>(joined->members.size());
  if (joined->members.size() == 1) {
    joined->gridX = gx;
    joined->gridY = gy;
  } else {
    // A running mean of member positions: a lone member at 10 joined by one at 16 gives (16 + 10 *
    // 1) / 2 = 13.
    joined->gridX = (gx + joined->gridX * (n - 1)) / n;
    joined->gridY = (gy + joined->gridY * (n - 1)) / n;
  }
  placeCluster(*joined);
}

// Repeats until the cluster's box touches no other cluster. Each merge absorbs the neighbour,
// rewrites the neighbour's cells to this id and empties its slot, so the loop ends after at most
// one pass per existing cluster.
void ClusterGrid::placeCluster(GridCluster& cluster) {
  for (;;) {
    double side = boxWorld_.group;
    // A lone member takes the single or custom side by its kind; groups take the group side.
    if (cluster.members.size() == 1) {
      side = cluster.members.front().kind != ClusterItem::kMapPlace ? boxWorld_.custom
                                                                    : boxWorld_.single;
    }
    cluster.range = boxRange(cluster.gridX, cluster.gridY, static_cast<float>(side));
    if (!cluster.range.empty()) {
      cluster.extent.widen(cluster.range);
    }
    // The set visits neighbours in ascending id order, so the lowest overlapping id merges first.
    std::set<uint16_t> neighbours;
    for (int32_t row = cluster.range.firstRow; row <= cluster.range.lastRow; ++row) {
      for (int32_t column = cluster.range.firstColumn; column <= cluster.range.lastColumn;
           ++column) {
        const uint16_t id = cell(column, row);
        if (id != 0 && id != cluster.id) {
          neighbours.insert(id);
        }
      }
    }
    GridCluster* merged = nullptr;
    for (const uint16_t id : neighbours) {
      GridCluster* other = id < clusters_.size() ? clusters_[id].get() : nullptr;
      // A neighbour merges only if its current box intersects; its cells alone may be left over
      // from a wider earlier box.
      if (other != nullptr && cluster.range.intersects(other->range)) {
        merged = other;
        break;
      }
    }
    if (merged == nullptr) {
      // Drops this cluster's old claims within its extent, then claims only the free cells of its
      // current box; cells owned by another cluster stay.
      setCellsInExtent(cluster.extent, cluster.id, 0);
      for (int32_t row = cluster.range.firstRow; row <= cluster.range.lastRow; ++row) {
        for (int32_t column = cluster.range.firstColumn; column <= cluster.range.lastColumn;
             ++column) {
          uint16_t& value = cell(column, row);
          if (value == 0) {
            value = cluster.id;
          }
        }
      }
      return;
    }
    const uint16_t mergedId = merged->id;
    absorb(cluster, *merged);
    setCellsInExtent(cluster.extent, mergedId, cluster.id);
    clusters_[mergedId].reset();
  }
}

// The new centre is the member-weighted mean: 3 members at 10 and 1 at 18 give (30 + 18) / 4 = 12.
// The box is rebuilt with the group side, and the other's members are moved over before its slot
// is reset.
void ClusterGrid::absorb(GridCluster& cluster, GridCluster& other) {
  const auto n = static_cast<double>(cluster.members.size());
  const auto m = static_cast<double>(other.members.size());
  cluster.gridX = (cluster.gridX * n + other.gridX * m) / (n + m);
  cluster.gridY = (cluster.gridY * n + other.gridY * m) / (n + m);
  cluster.range = boxRange(cluster.gridX, cluster.gridY, boxWorld_.group);
  cluster.members.insert(cluster.members.end(), std::make_move_iterator(other.members.begin()),
                         std::make_move_iterator(other.members.end()));
  if (!other.extent.empty()) {
    cluster.extent.widen(other.extent);
  }
}

// Replaces `from` with `to` inside the extent; a `to` of 0 frees those cells.
void ClusterGrid::setCellsInExtent(const CellRange& extent, uint16_t from, uint16_t to) {
  if (extent.empty()) {
    return;
  }
  for (int32_t row = extent.firstRow; row <= extent.lastRow; ++row) {
    for (int32_t column = extent.firstColumn; column <= extent.lastColumn; ++column) {
      uint16_t& value = cell(column, row);
      if (value == from) {
        value = to;
      }
    }
  }
}

// Only map places produce a marker, filed under their place type, and a type with no output list
// is dropped. The count is clamped to 0 through 65535.
void ClusterGrid::appendMarker(std::span<std::vector<IconRecord>> output, const ClusterItem& item,
                               int32_t x, int32_t y, int32_t count, bool custom) {
  const int32_t placeType = item.typeCode - kMapTypeOffset;
  if (output.empty() || item.kind != ClusterItem::kMapPlace || placeType < 0 ||
      static_cast<size_t>(placeType) >= output.size()) {
    return;
  }
  output[static_cast<size_t>(placeType)].push_back(
      {x, y, static_cast<uint16_t>(placeType),
       static_cast<uint16_t>(std::clamp<int32_t>(count, 0, UINT16_MAX)), 0, custom});
}

void ClusterGrid::appendClusterMarker(std::span<std::vector<IconRecord>> output,
                                      const GridCluster& cluster) {
  // The marker takes the representative's type and the cluster's world position.
  appendMarker(output, cluster.members[static_cast<size_t>(cluster.representative)], cluster.worldX,
               cluster.worldY, cluster.visibleCountMinusOne, cluster.hasCustomMember);
}

// Records the single's position, key and copy so the queries, the next run and a stopped run can
// use it.
void ClusterGrid::publishSingle(const ClusterItem& member,
                                std::span<std::vector<IconRecord>> output) {
  appendMarker(output, member, member.x, member.y, 0, false);
  singles_.insert(positionKey(member.x, member.y));
  lastMembers_.insert_or_assign(member.key(), member);
  publishedSingles_.push_back(member);
}

void ClusterGrid::publish(std::span<std::vector<IconRecord>> output) {
  // A run that stopped changed nothing: what was published stands, markers included.
  if (runStopped_) {
    for (const std::unique_ptr<GridCluster>& cluster : clusters_) {
      appendClusterMarker(output, *cluster);
    }
    for (const ClusterItem& single : publishedSingles_) {
      appendMarker(output, single, single.x, single.y, 0, false);
    }
    return;
  }
  // Clusters are compacted as they are kept, so the indices in memberClusters_ refer to the new
  // clusters_.
  std::vector<std::unique_ptr<GridCluster>> run = std::move(clusters_);
  clusters_.clear();
  singles_.clear();
  lastMembers_.clear();
  representatives_.clear();
  memberClusters_.clear();
  publishedSingles_.clear();
  for (std::unique_ptr<GridCluster>& cluster : run) {
    if (cluster == nullptr || cluster->members.empty()) {
      continue;
    }
    cluster->finalize();
    if (cluster->visibleCountMinusOne > 0) {
      appendClusterMarker(output, *cluster);
      representatives_.insert(cluster->members[static_cast<size_t>(cluster->representative)].key());
      for (const ClusterItem& member : cluster->members) {
        lastMembers_.insert_or_assign(member.key(), member);
        // The value is the index this cluster receives on the push below.
        memberClusters_.emplace(member.key(), clusters_.size());
      }
      clusters_.push_back(std::move(cluster));
      continue;
    }
    // The one visible member stands alone; a map place hidden under a custom place
    // stays hidden.
    const auto visible = std::find_if(cluster->members.begin(), cluster->members.end(),
                                      [](const ClusterItem& m) { return !m.hidden; });
    publishSingle(*visible, output);
  }
  // Items that found no slot are published as singles.
  for (const ClusterItem& member : overflow_) {
    publishSingle(member, output);
  }
  overflow_.clear();
}

// Matches by position only, so any place at the same coordinates as a published single counts.
bool ClusterGrid::isSingle(int32_t x, int32_t y) const {
  return singles_.count(positionKey(x, y)) != 0;
}

bool ClusterGrid::isRepresentative(int32_t x, int32_t y, int32_t kind, int32_t id,
                                   int32_t type) const {
  return representatives_.count(keyOf(x, y, kind, id, type)) != 0;
}

const GridCluster* ClusterGrid::findCluster(int32_t x, int32_t y, int32_t kind, int32_t id,
                                            int32_t type) const {
  const auto found = memberClusters_.find(keyOf(x, y, kind, id, type));
  if (found == memberClusters_.end() || found->second >= clusters_.size()) {
    return nullptr;
  }
  return clusters_[found->second].get();
}

// Finds the cluster whose world position is nearest by squared distance and reports its visible
// members only if that distance is within the radius: radius 5 accepts a squared distance up to
// 25. Hits are split by kind, and leaderIndex indexes the list that holds the leader.
// leaderIsCustom is written only when the leader is visible.
bool ClusterGrid::clustersAt(double x, double y, double radius, std::vector<ClusterHit>& customHits,
                             std::vector<ClusterHit>& mapHits, bool& leaderIsCustom,
                             int32_t& leaderIndex) const {
  if (clusters_.empty()) {
    return false;
  }
  leaderIndex = 0;
  const GridCluster* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (const std::unique_ptr<GridCluster>& cluster : clusters_) {
    if (cluster == nullptr) {
      continue;
    }
    const double dx = cluster->worldX - x;
    const double dy = cluster->worldY - y;
    const double distance = dx * dx + dy * dy;
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = cluster.get();
    }
  }
  // A negative or NaN radius reaches nothing.
  if (nearest == nullptr || !(radius >= 0.0) || !(nearestDistance <= radius * radius) ||
      nearest->members.empty()) {
    return false;
  }
  for (size_t i = 0; i < nearest->members.size(); ++i) {
    const ClusterItem& member = nearest->members[i];
    if (member.hidden) {
      continue;
    }
    const bool custom = member.kind == ClusterItem::kCustomPlace;
    std::vector<ClusterHit>& hits = custom ? customHits : mapHits;
    if (static_cast<int32_t>(i) == nearest->leader) {
      leaderIndex = static_cast<int32_t>(hits.size());
      leaderIsCustom = custom;
    }
    // The type code is read back as signed 16 bits and loses the map offset, giving the type keyOf
    // was given.
    const int32_t type = static_cast<int16_t>(member.typeCode) - (custom ? 0 : kMapTypeOffset);
    hits.push_back({member.x, member.y, member.kind, type, member.extra, member.name});
  }
  // False when every member is hidden.
  return !customHits.empty() || !mapHits.empty();
}

// Frees every cell but keeps the raster's size. Candidates added since the last run, the scales
// and the loaded style all stay.
void ClusterGrid::clear() {
  clusters_.clear();
  std::fill(cells_.begin(), cells_.end(), uint16_t{0});
  singles_.clear();
  lastMembers_.clear();
  representatives_.clear();
  memberClusters_.clear();
  overflow_.clear();
  publishedSingles_.clear();
}
