/*
 * Builds a road tile's traffic into the tile's attribute queues. Under the builder's buildLock it
 * snapshots the style, finds the five level styles and asks the road data for the tile's traffic.
 * Without traffic, each requested queue is restarted empty and marked built. Otherwise each speed
 * entry names a segment and direction, and its split points become cut fractions and levels. The
 * segment is cut into parts grouped by code and level. Under tileLock, every queue not awaiting
 * its commit is restarted, filled group by group with the level's colour, given visible boxes and
 * marked built.
 */
#include "shared/vxcc/items/tiles/TrafficLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/ZoomLevelScale.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/RoadQueueBuild.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// Bit of a road attribute's flags that marks a one-way road.
constexpr uint16_t kOneWay = 0x1;
// Up to this zoom a queue's visible boxes are the tile's box alone.
constexpr int kTileBoxZoomLimit = 8;

// The parts of one road code at one level.
struct LevelGroup {
  // The traffic level the group's parts share; it selects their width and colour.
  int level = 0;
  // Parts of every segment of this code and level, built into one pipeline item.
  std::vector<PolylinePart> parts;
};

// One segment's stretches: the cut fractions and a level per stretch (one more than cuts).
struct Stretches {
  // Positions along the segment as fractions 0 to 1 of its length, in ascending split order.
  std::vector<float> cuts;
  // Level of each stretch: levels[i] runs up to cuts[i], and the last one runs to the segment's
  // end.
  std::vector<int> levels;
};

// Reads an entry's pieces, whose split points start at `points`, and answers false when
// every piece is without data.
bool readStretches(const SegmentSpeedEntry& entry, std::span<const SplitPoint> points,
                   Stretches& out) {
  // Cleared because one Stretches object is reused for every entry.
  out.cuts.clear();
  out.levels.clear();
  // The span starts at this entry's first split point; the entry takes exactly splitCount of them.
  for (const SplitPoint& point : points.first(entry.splitCount)) {
    // A position byte scales to a fraction: 128 gives about 0.502 of the length.
    out.cuts.push_back(static_cast<float>(point.position) / 255.0f);
    out.levels.push_back(point.bucket);
  }
  // The last bucket closes the list, so there is always one more level than cuts.
  out.levels.push_back(entry.lastBucket);
  // Only all-no-data entries answer false, and the caller skips them.
  return std::any_of(out.levels.begin(), out.levels.end(),
                     [](int level) { return level != kTrafficBucketNoData; });
}

// Levels 0 to kTrafficLevels - 1 have a style; any other level is not drawn.
bool drawnLevel(int level) {
  return level >= 0 && level < kTrafficLevels;
}

void markBuilt(RenderQueue& queue, int zoom, bool view3D, float density) {
  markRoadQueueBuilt(queue, zoom, view3D, density);
  // Traffic is rebuilt at every integer zoom.
  queue.zoomRangeMin = zoom;
  queue.zoomRangeMax = zoom;
}

// Cuts a segment's points at the fractions of its length where the level changes; each
// stretch of a drawn level becomes a part over `cutPoints`.
void cutSegment(const vec2<int32_t>* points, int count, const Stretches& stretches,
                std::vector<vec2<float>>& cutPoints,
                const std::function<void(int level, int first, int end)>& addPart) {
  // The length sums floored piece lengths, the same flooring used for `piece` below, so cut
  // distances match the walk. For (0,0), (3,4), (3,10) the pieces are 5 and 6, giving 11.
  double length = 0.0;
  for (int i = 1; i < count; ++i) {
    length += std::floor(std::hypot(static_cast<double>(points[i].x) - points[i - 1].x,
                                    static_cast<double>(points[i].y) - points[i - 1].y));
  }
  const auto asFloat = [](double x, double y) {
    return vec2<float>(static_cast<float>(x), static_cast<float>(y));
  };
  std::size_t cut = 0;
  // Parts are index ranges into the shared cutPoints, so each segment starts at the vector's
  // current end.
  int level = stretches.levels.front();
  int first = static_cast<int>(cutPoints.size());
  cutPoints.push_back(asFloat(points[0].x, points[0].y));
  double travelled = 0.0;
  for (int i = 1; i < count; ++i) {
    const vec2<int32_t>& a = points[i - 1];
    const vec2<int32_t>& b = points[i];
    const double piece = std::floor(std::hypot(static_cast<double>(b.x) - a.x,
                                               static_cast<double>(b.y) - a.y));
    // Handles every cut whose distance (fraction × length) falls within this piece, including
    // several cuts in one piece.
    while (cut < stretches.cuts.size() && stretches.cuts[cut] * length <= travelled + piece) {
      const int next = stretches.levels[cut + 1];
      // A cut between equal levels adds no point; only the cut index moves on.
      if (next != level) {
        // t is the cut's share of this piece, or 0 for a piece of no length. With length 11, a cut
        // at 0.5 lies at 5.5; after 5 travelled on a 6-long piece from (3,4) to (3,10), t ≈ 0.083,
        // giving (3, 4.5), which is truncated to (3, 4).
        const double t = piece > 0.0 ? (stretches.cuts[cut] * length - travelled) / piece : 0.0;
        const double x = std::trunc(a.x + (static_cast<double>(b.x) - a.x) * t);
        const double y = std::trunc(a.y + (static_cast<double>(b.y) - a.y) * t);
        // The cut point ends the current stretch's part and is pushed again to open the next, so
        // both parts reach the cut.
        cutPoints.push_back(asFloat(x, y));
        addPart(level, first, static_cast<int>(cutPoints.size()));
        first = static_cast<int>(cutPoints.size());
        cutPoints.push_back(asFloat(x, y));
        level = next;
      }
      ++cut;
    }
    cutPoints.push_back(asFloat(b.x, b.y));
    travelled += piece;
  }
  // The last stretch runs from the last cut, or from the start, to the segment's final point.
  addPart(level, first, static_cast<int>(cutPoints.size()));
}

}  // namespace

bool buildTileAttributeGeometry(TileRenderBuilder& builder, std::size_t slot, RoadRenderTile& tile,
                                const std::vector<uint16_t>& codes, const RoadTile& roadTile,
                                int zoom, float density) {
  // With traffic off, nothing is touched and the build counts as done.
  if (!builder.trafficDisplay.load()) {
    return true;
  }
  StyleCollection* collection = builder.style();
  if (collection == nullptr) {
    return false;
  }
  // Held for the whole build: styleZoom, screenDensity and lineSpec are builder state that other
  // builds share.
  std::lock_guard building(builder.buildLock);
  const std::shared_ptr<const StyleContent> content = collection->snapshot();
  builder.styleZoom = static_cast<uint32_t>(std::max(zoom, 0));
  builder.screenDensity = density;
  const bool threeD = builder.view3D.load();
  std::array<std::shared_ptr<const VXStyle>, kTrafficLevels> levelStyles;
  // All five level styles are needed; a missing one fails the build before any queue is touched.
  for (int level = 0; level < kTrafficLevels; ++level) {
    levelStyles[static_cast<std::size_t>(level)] =
        content->find(true, static_cast<uint16_t>(kFirstTrafficLevelCode + level),
                      static_cast<uint16_t>(zoom));
    if (levelStyles[static_cast<std::size_t>(level)] == nullptr) {
      return false;
    }
  }
  const std::shared_ptr<const TileTrafficInfo> info =
      builder.roadData.trafficInfo ? builder.roadData.trafficInfo(static_cast<uint32_t>(roadTile.tileId), zoom)
                                   : nullptr;
  const ItemBox tileBox(roadTile.box.x0, roadTile.box.y0, roadTile.box.x1, roadTile.box.y1);
  // No traffic for the tile: each requested queue is restarted with no geometry and marked built,
  // under tileLock and then the queue's lock.
  if (info == nullptr) {
    std::lock_guard guard(tile.tileLock);
    for (const uint16_t code : codes) {
      RenderQueue& queue = tile.attributeQueues.findOrInsert(code);
      std::lock_guard queueGuard(queue.builderLock);
      startRoadQueueRebuild(queue, roadTile);
      markBuilt(queue, zoom, threeD, density);
    }
    return true;
  }

  const RoadAttributeTable attributes =
      builder.roadData.attributes ? builder.roadData.attributes(slot) : RoadAttributeTable{};
  const auto widthOf = [&levelStyles](int level) {
    return levelStyles[static_cast<std::size_t>(level)]->line.fillWidth;
  };
  // A float copy of the tile's points, so uncut segments can point into it directly without
  // copying.
  std::vector<vec2<float>> tilePoints;
  tilePoints.reserve(roadTile.points.size());
  for (const auto& p : roadTile.points) {
    tilePoints.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
  }
  // Holds the points of every cut segment. Parts keep the vector's address and indices rather than
  // element pointers, so its growth leaves them valid.
  std::vector<vec2<float>> cutPoints;
  // Keyed code | level << 16, so groups come in ascending level and then code. Code 7 at level 2
  // has the key 0x20007.
  std::map<uint32_t, LevelGroup> groups;
  bool result = true;
  // The split points of all entries lie one after another. nextPoint advances before any check, so
  // skipped entries still use up their points.
  std::size_t nextPoint = 0;
  Stretches stretches;
  for (const SegmentSpeedEntry& entry : info->entries()) {
    // Key 13 is segment 6 in direction 1.
    const uint32_t segmentIndex = entry.key >> 1;
    const int direction = entry.key & 1;
    const std::span<const SplitPoint> points = info->splitPoints().subspan(nextPoint);
    nextPoint += entry.splitCount;
    if (segmentIndex >= roadTile.segments.size()) {
      engineLogError(EngineLogModule::Core, "Traffic Segment out of bounds! tile %d segment %d",
                     roadTile.tileId, static_cast<int>(segmentIndex));
      continue;
    }
    if (!readStretches(entry, points, stretches)) {
      continue;
    }
    const RoadSegment& segment = roadTile.segments[segmentIndex];
    if (!attributes.contains(segment.attributeIndex)) {
      engineLogError(EngineLogModule::Core, "Attribute index out of bounds! tile %d index %d count %ld",
                     roadTile.tileId, static_cast<int>(segment.attributeIndex),
                     static_cast<long>(attributes.count));
      continue;
    }
    const bool oneWay = (attributes.flags(segment.attributeIndex) & kOneWay) != 0;
    // keep is -1 on two-way roads driven on the left and 1 otherwise; direction 1 takes keep as
    // its side and direction 0 takes -keep. A one-way road has keep 1, so its direction 0 gets
    // side -1 and is skipped below.
    const int keep = isDrivingOnLeft(segment) && !oneWay ? -1 : 1;
    const int side = direction == 1 ? keep : -keep;
    const auto code = static_cast<uint16_t>(attributes.type(segment.attributeIndex));
    // Roads of codes not requested are skipped, as is the opposing side of a one-way road.
    if (std::find(codes.begin(), codes.end(), code) == codes.end() || (oneWay && side == -1)) {
      continue;
    }
    {
      // A queue whose last build is not committed is left alone: the entry is skipped, the final
      // pass skips the queue too, and the build answers false.
      std::lock_guard guard(tile.tileLock);
      RenderQueue* queue = tile.attributeQueues.find(code);
      if (queue != nullptr) {
        std::lock_guard queueGuard(queue->builderLock);
        if (queue->dirty != 0) {
          result = false;
          continue;
        }
      }
    }
    // A segment needs at least two points, all inside the tile's point list.
    if (segment.firstPoint < 0 || segment.pointEnd - segment.firstPoint < 2 ||
        static_cast<std::size_t>(segment.pointEnd) > roadTile.points.size()) {
      continue;
    }
    const auto addPart = [&](const std::vector<vec2<float>>& points, int level, int first, int end) {
      // Levels past 4 have no style (255 is no data): their stretch is not drawn. Nor is a stretch of no
      // length (a cut at either end).
      if (!drawnLevel(level) || end - first < 2 ||
          std::all_of(points.begin() + first + 1, points.begin() + end,
                      [&](const vec2<float>& p) { return p == points[static_cast<std::size_t>(first)]; })) {
        return;
      }
      // A two-way road's line is shifted half its width to its side. Width 8 gives offset -4 for
      // side 1 and +4 for side -1; a one-way line stays centred.
      const float width = widthOf(level);
      PolylinePart part;
      part.points = &points;
      part.first = first;
      part.end = end;
      part.width = width / 2.0f;
      part.offset = oneWay ? 0.0f : -width / 2.0f * static_cast<float>(side);
      // All parts of one code and level share a group, whichever segment they came from.
      LevelGroup& group = groups[static_cast<uint32_t>(code) | static_cast<uint32_t>(level) << 16];
      group.level = level;
      group.parts.push_back(part);
    };
    // An uncut segment is a single part over the tile's own points at its only level.
    if (stretches.cuts.empty()) {
      addPart(tilePoints, stretches.levels.front(), segment.firstPoint, segment.pointEnd);
      continue;
    }
    cutSegment(roadTile.points.data() + segment.firstPoint, segment.pointEnd - segment.firstPoint,
               stretches, cutPoints, [&](int level, int first, int end) {
                 addPart(cutPoints, level, first, end);
               });
  }

  // Second phase: the gathered groups are written into the queues under tileLock.
  std::lock_guard guard(tile.tileLock);
  PipelineItemSpec& spec = builder.lineSpec;
  std::vector<RenderQueue*> built;
  // Restarts every requested queue that is not awaiting its commit; only restarted queues receive
  // geometry below.
  for (const uint16_t code : codes) {
    RenderQueue& queue = tile.attributeQueues.findOrInsert(code);
    std::lock_guard queueGuard(queue.builderLock);
    if (queue.dirty != 0) {
      // Its last build is not committed yet: it keeps it and is built again later.
      result = false;
      continue;
    }
    startRoadQueueRebuild(queue, roadTile);
    built.push_back(&queue);
  }
  // Groups whose queue was not restarted in this pass are dropped.
  for (const auto& [key, group] : groups) {
    RenderQueue* queue = tile.attributeQueues.find(static_cast<uint16_t>(key & 0xFFFF));
    if (queue == nullptr || std::find(built.begin(), built.end(), queue) == built.end()) {
      continue;
    }
    std::lock_guard queueGuard(queue->builderLock);
    // The shared spec is reset for each group, so nothing carries over from the previous level or
    // code.
    spec.reset();
    spec.kind = PipelineItemSpec::kLines;
    // The line scale is the zoom's level scale times the screen density.
    spec.scale = zoomLevelScale(zoom) * density;
    spec.density = density;
    spec.zoomRangeMin = zoom;
    spec.zoomRangeMax = zoom;
    spec.lineWidth = widthOf(group.level);
    spec.wide = true;
    spec.partOffsets = true;
    spec.fillColour = levelStyles[static_cast<std::size_t>(group.level)]->line.fillColor.value;
    queue->styleZoom = zoom;
    spec.build(*queue, &group.parts);
    queue->holdsGeometry = 1;
  }
  for (RenderQueue* queue : built) {
    std::lock_guard queueGuard(queue->builderLock);
    // Above zoom 8 the visible boxes come from the built geometry; at zoom 8 and below, one box
    // covers the whole tile.
    if (zoom > kTileBoxZoomLimit) {
      queue->buildVisibleBoxes();
    } else {
      std::lock_guard boxes(queue->boxLock);
      queue->visibleBoxes.assign(1, tileBox);
    }
    markBuilt(*queue, zoom, threeD, density);
  }
  // False when any queue was still awaiting its commit; those queues keep their last build.
  return result;
}
