/*
 * Builds a traffic-split route one tag run at a time, so each run gets its own fill colour and
 * stamp. buildTrafficRuns collects fitting ranges as spec parts. At each run's end it points the
 * parts at the spec's thinned points, builds, and takes the new queue items aside per traffic
 * level. After all runs, the levels are appended back with the highest first.
 */
#include "shared/vxcc/items/tiles/PolylineTrafficRuns.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

namespace {

using Items = std::vector<std::shared_ptr<PipelineItem>>;

// Items of one traffic level, held out of the queue until every run is built.
struct LevelBucket {
  Items front;
  Items back;
};

GLColor runColour(int32_t tag, const GLColor& ownColour,
                  const std::map<int32_t, GLColor>* levelColours) {
  // A zero-length run exists only to ask whether the tag is a traffic level.
  const IndexRange run{0, 0, tag};
  if (!run.isTrafficLevel()) {
    return ownColour;
  }
  if (levelColours != nullptr) {
    const auto found = levelColours->find(tag);
    if (found != levelColours->end()) {
      return found->second;
    }
  }
  // A level missing from the map, or no map at all, gives an all-zero colour.
  return GLColor{0.0f, 0.0f, 0.0f, 0.0f};
}

// Stamps the items a run added from `from` on and moves them to `bucket` when given.
void takeRunItems(Items& items, std::size_t from, int32_t firstPoint, int32_t tag, Items* bucket) {
  for (std::size_t i = from; i < items.size(); ++i) {
    items[i]->firstPointIndex = firstPoint;
    items[i]->tag = tag;
  }
  if (bucket == nullptr) {
    return;
  }
  const auto start = items.begin() + static_cast<std::ptrdiff_t>(from);
  bucket->insert(bucket->end(), std::make_move_iterator(start),
                 std::make_move_iterator(items.end()));
  items.erase(start, items.end());
}

void append(Items& items, Items& more) {
  items.insert(items.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
  more.clear();
}

}  // namespace

bool buildTrafficRuns(PipelineItemSpec& spec, RenderQueue& queue,
                      const std::vector<vec2<float>>& points, const std::vector<IndexRange>& ranges,
                      float gridCell, const GLColor& ownColour,
                      const std::map<int32_t, GLColor>* levelColours) {
  std::array<LevelBucket, IndexRange::kTrafficLevels> buckets;
  const auto pointCount = static_cast<int64_t>(points.size());
  bool built = false;
  // The first point of the run's first fitting range. It is set whenever the parts list is empty,
  // as it is at the start of every run.
  int32_t runFirst = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const IndexRange& range = ranges[i];
    if (range.fits(pointCount)) {
      if (spec.parts.empty()) {
        runFirst = range.first;
      }
      spec.addPolylinePart(points, spec.lineWidth, 0.0f, range.first, range.end, nullptr, nullptr,
                           1, nullptr, 0.0f, 0.0f, gridCell);
    }
    const bool runEnds = i + 1 == ranges.size() || ranges[i + 1].tag != range.tag;
    // A run is built once, at its last range; a run none of whose ranges fit builds nothing.
    if (!runEnds || spec.parts.empty()) {
      continue;
    }
    spec.fillColour = runColour(range.tag, ownColour, levelColours);
    // The run is drawn from its thinned points, which stay put until the run is built.
    for (PolylinePart& part : spec.parts) {
      part.points = &spec.gridPoints;
      part.first = part.gridFirst;
      part.end = part.gridEnd;
    }
    // The list sizes before the build mark which items this run added.
    const std::size_t frontBefore = queue.pendingFrontItems.size();
    const std::size_t backBefore = queue.pendingBackItems.size();
    spec.build(queue);
    // Clearing the parts and thinned points lets the next run start from nothing and reset
    // runFirst.
    spec.parts.clear();
    spec.gridPoints.clear();
    LevelBucket* bucket =
        range.isTrafficLevel() ? &buckets[static_cast<std::size_t>(range.tag)] : nullptr;
    takeRunItems(queue.pendingFrontItems, frontBefore, runFirst, range.tag,
                 bucket != nullptr ? &bucket->front : nullptr);
    takeRunItems(queue.pendingBackItems, backBefore, runFirst, range.tag,
                 bucket != nullptr ? &bucket->back : nullptr);
    built = true;
  }
  // Reversed, so the highest level is appended first and level 0 last. For example, runs of level
  // 2, a non-level tag, then level 0 end up as the non-level items, then level 2's, then level
  // 0's, all after items already pending.
  for (auto level = buckets.rbegin(); level != buckets.rend(); ++level) {
    append(queue.pendingFrontItems, level->front);
    append(queue.pendingBackItems, level->back);
  }
  return built;
}
