// The road geometry build: road elements joined into polylines per style code, the
// segments drawn above and beneath the other roads, one-way arrow records, road names and
// shields, and the marked-road overlay and bicycle lanes.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/geometry/GridDecimation.h"
#include "shared/vxcc/base/geometry/PathDistances.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/RoadQueueBuild.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/items/tiles/TrafficLines.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// One bit of `zoomBitsOf` per level, so 19 levels fit in its 32-bit mask; incoming zooms are
// clamped to 0..kLastZoom (18) before any lookup.
constexpr int kZoomLevels = 19;
constexpr int kLastZoom = kZoomLevels - 1;
// From this zoom segments above and beneath the other roads get queues of their own.
constexpr int kLayeredRoadZoom = 13;
// Up to this zoom a queue's visible boxes are the tile's box alone.
constexpr int kTileBoxZoomLimit = 8;
// 3D widths are used above this zoom.
constexpr int kFlatZoomLimit = 11;

// Bits of an attribute's 16-bit flags, except kOverlayMark and kLaneBits, which are tested against
// the attribute's flag byte.
constexpr uint16_t kOneWay = 0x1;
constexpr uint16_t kUpperRoad = 0x10;
constexpr uint16_t kLowerRoad = 0x20;
constexpr uint16_t kBicycleRoad = 0x1000;
constexpr uint8_t kOverlayMark = 0x08;
// Style code looked up for the marked-road overlay, and the key for its attribute style records.
constexpr uint16_t kOverlayCode = 50;
// Lane kinds are both style codes for `content->find` and indices into `laneStyles`, whose slots 0
// to 3 stay empty.
constexpr uint16_t kFirstLaneKind = 4;
constexpr uint16_t kLastLaneKind = 8;
// Byte-3 bits of lane kinds 4 to 7; kind 8 is every other bicycle road.
constexpr std::array<uint8_t, 4> kLaneBits{0x10, 0x20, 0x40, 0x80};

// A shield needs a road piece of more than this many square units.
constexpr int64_t kShieldMinimumArea = 10000;
// Lightness shifts for the layered queues: the upper one moves outlines only, the lower one
// outlines and fills.
constexpr float kUpperDarkening = -0.08f;
constexpr float kLowerDarkening = -0.05f;

// Tile points are stored relative to this corner; adding it gives map coordinates, as `elementBox`
// and the arrow records do.
vec2<int32_t> originOf(const RoadTile& tile) {
  return {tile.box.x0, tile.box.y0};
}

ItemBox tileBoxOf(const RoadTile& tile) {
  return ItemBox(tile.box.x0, tile.box.y0, tile.box.x1, tile.box.y1);
}

// The element's point range, or false when it lies outside the tile's points.
bool pointRange(const RoadTile& tile, uint32_t element, int32_t& first, int32_t& end) {
  // The segment range is checked against `segments` before the tile is asked for points. For
  // example, firstSegment 10 with segmentCount 3 and 12 segments gives 13 > 12, so the element is
  // rejected.
  const RoadElement& road = tile.elements[element];
  if (road.segmentCount == 0 ||
      static_cast<std::size_t>(road.firstSegment) + road.segmentCount > tile.segments.size()) {
    return false;
  }
  tile.getRoadPointRange(element, first, end);
  return first >= 0 && first < end && static_cast<std::size_t>(end) <= tile.points.size();
}

// A stored box counts only when it is not inverted; an inverted one marks a tile decoded without
// element boxes.
ItemBox elementBox(const RoadTile& tile, uint32_t element, int32_t first, int32_t end) {
  const TileBox& stored = tile.elements[element].box;
  if (stored.x0 <= stored.x1 && stored.y0 <= stored.y1) {
    return ItemBox(stored.x0, stored.y0, stored.x1, stored.y1);
  }
  // Decoded without element boxes: the box of its points.
  ItemBox box;
  const vec2<int32_t> origin = originOf(tile);
  for (int32_t i = first; i < end; ++i) {
    const auto& p = tile.points[static_cast<std::size_t>(i)];
    // The sum is taken in double, so a point offset plus the origin cannot overflow int32;
    // saturatingTruncate then clamps it back.
    box.add(vec2<int32_t>(saturatingTruncate(static_cast<double>(p.x) + origin.x),
                          saturatingTruncate(static_cast<double>(p.y) + origin.y)));
  }
  return box;
}

// The element's first segment: its attribute and texts stand for the element.
const RoadSegment* firstSegmentOf(const RoadTile& tile, uint32_t element) {
  // Null when `firstSegment` lies past the segment array; callers treat that element as having
  // nothing to draw.
  const RoadElement& road = tile.elements[element];
  return road.firstSegment < tile.segments.size() ? &tile.segments[road.firstSegment] : nullptr;
}

// Bit z is set when the code is listed for zoom z. For example, a code listed at zooms 12 and 13
// gives 0x1000 | 0x2000 = 0x3000.
uint32_t zoomBitsOf(const StyleContent::CodeLists& lists, uint16_t code) {
  uint32_t bits = 0;
  for (int zoom = 0; zoom < kZoomLevels; ++zoom) {
    const auto& codes = lists[static_cast<std::size_t>(zoom)];
    if (std::find(codes.begin(), codes.end(), static_cast<int32_t>(code)) != codes.end()) {
      bits |= 1u << zoom;
    }
  }
  return bits;
}

// `scratch` is reused between calls to save allocations; callers read `out.size()` before and
// after the call to bound the new part.
void appendThinned(const vec2<int32_t>* points, int count, float cell,
                   std::vector<vec2<int32_t>>& scratch, std::vector<vec2<float>>& out) {
  scratch.clear();
  decimatePointsByGrid(points, count, cell, scratch);
  for (const auto& p : scratch) {
    out.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
  }
}

// The part holds a pointer to the vector, not to its data, so later appends that reallocate are
// harmless, but the vector must outlive the build that reads the part.
PolylinePart partOver(const std::vector<vec2<float>>& points, int first, int end, float width) {
  PolylinePart part;
  part.points = &points;
  part.first = first;
  part.end = end;
  part.width = width;
  return part;
}

// The spec takes a copy of `base` with colours moved in lightness, and its density-scaled
// copy.
void darkenZoomTables(PipelineItemSpec& spec, const std::shared_ptr<const VXFeatureZoomTable>& base,
                      float delta, bool fills, float density) {
  // With no base table the spec keeps whatever tables it had.
  if (base == nullptr) {
    return;
  }
  // The shared base is copied, never edited, so the upper and lower queues can each start from the
  // same original.
  auto table = std::make_shared<VXFeatureZoomTable>(*base);
  for (VXFeatureProperties& entry : *table) {
    GLColor::adjustLightness(entry.outlineColor, delta);
    if (fills) {
      GLColor::adjustLightness(entry.fillColor, delta);
    }
  }
  // The scaled copy is made after the lightness shift, so both tables carry the same colours and
  // only widths differ by density.
  auto scaled = std::make_shared<VXFeatureZoomTable>(*table);
  for (VXFeatureProperties& entry : *scaled) {
    entry.width *= density;
    entry.outlineWidth *= density;
  }
  spec.featureStyle = std::move(table);
  spec.scaledFeatureStyle = std::move(scaled);
}

// The queue's visible boxes once built: its items' cells, or the tile's box at low zooms.
void finishBoxes(RenderQueue& queue, int zoom, const ItemBox& tileBox) {
  // Above zoom 8 the queue computes boxes from its own items; at zoom 8 and below one tile box
  // replaces them under `boxLock`.
  if (zoom > kTileBoxZoomLimit) {
    queue.buildVisibleBoxes();
    return;
  }
  std::lock_guard guard(queue.boxLock);
  queue.visibleBoxes.assign(1, tileBox);
}


// All parts of one collection point into the shared `points` vector; the map keys parts by road
// code or lane kind and later builds one queue per key in ascending order.
struct LaneParts {
  std::vector<vec2<float>> points;
  std::map<uint16_t, std::vector<PolylinePart>> parts;
};

// What one code's build collects before it is handed to the tile.
struct CodeLabels {
  // Collected without holding `labelLock` and handed to the tile afterwards, only into lists that
  // are still empty.
  RoadRenderTile::CurvedTextList curvedTexts;
  RoadRenderTile::BadgeList badges;
  RoadRenderTile::ArrowList arrows;
};

}  // namespace

// Atomic settings are read once here, so one spec build sees a consistent set of them.
StyleBuildContext TileRenderBuilder::buildContext(const StyleContent* content) const {
  StyleBuildContext context;
  context.zoom = styleZoom;
  context.density = screenDensity;
  context.view3D = view3D.load();
  context.terrain = terrain.load();
  context.thickLineThreshold = thickLineThreshold.load();
  context.content = content;
  return context;
}

// Joins elements whose points meet end to start into one polyline in `buildPoints`. When the
// element's name-plus-reference key differs from the cursor's, `starts` is rebuilt from the
// contiguous elements up to `runEnd` sharing that key, and in pass 0 `ends` is filled too. In pass
// 0 an element whose first point is recorded as some element's last point is left unvisited, so
// chains begin at heads; pass 1 takes what remains, such as closed loops. False means nothing was
// appended.
bool TileRenderBuilder::chainRoadElements(const RoadTile& tile, RoadChainCursor& cursor,
                                          RoadChainPart& part) {
  const uint32_t e = cursor.element;
  int32_t first = 0;
  int32_t end = 0;
  const RoadSegment* segment = firstSegmentOf(tile, e);
  if (segment == nullptr || !pointRange(tile, e, first, end)) {
    // Marking an element without usable points keeps later passes from trying it again.
    cursor.visited[e] = 1;
    return false;
  }
  const auto keyOf = [&tile](uint32_t element) {
    const RoadSegment* s = firstSegmentOf(tile, element);
    return s != nullptr ? static_cast<uint64_t>(s->valueA) + s->valueB : RoadChainCursor::kNoKey;
  };
  // The key sums the first segment's name id and reference id; elements with no segment get
  // kNoKey.
  const uint64_t key = keyOf(e);
  if (key != cursor.key) {
    cursor.key = key;
    cursor.starts.clear();
    // The scan stops at the first element with another key, so only a contiguous group of equal
    // keys can be joined.
    for (uint32_t next = e; next < cursor.runEnd && keyOf(next) == key; ++next) {
      int32_t nextFirst = 0;
      int32_t nextEnd = 0;
      if (!pointRange(tile, next, nextFirst, nextEnd)) {
        continue;
      }
      cursor.starts.emplace(RoadChainCursor::pointKey(tile.points[static_cast<std::size_t>(nextFirst)]),
                            next);
      // `ends` is only needed to find heads, which happens in pass 0 alone.
      if (cursor.pass == 0) {
        cursor.ends.emplace(RoadChainCursor::pointKey(tile.points[static_cast<std::size_t>(nextEnd - 1)]),
                            next);
      }
    }
  }
  const uint64_t start = RoadChainCursor::pointKey(tile.points[static_cast<std::size_t>(first)]);
  // Returned without marking the element, so a predecessor's chain or pass 1 can still take it.
  if (cursor.pass == 0 && cursor.ends.count(start) != 0) {
    return false;
  }
  // Marked before the walk, so a loop leading back to this element stops when it reaches it.
  cursor.visited[e] = 1;
  // Part indices point into `buildPoints`, which keeps growing across all chains of one code and
  // is cleared per code.
  part.first = static_cast<int>(buildPoints.size());
  part.firstElement = e;
  buildPoints.insert(buildPoints.end(), tile.points.begin() + first, tile.points.begin() + end);
  part.box = elementBox(tile, e, first, end);
  while (true) {
    // Each step looks up the chain's last point among the group's start points; the walk ends when
    // none matches or the match is already used.
    const auto found = cursor.starts.find(RoadChainCursor::pointKey(buildPoints.back()));
    if (found == cursor.starts.end() || cursor.visited[found->second] != 0) {
      break;
    }
    const uint32_t next = found->second;
    int32_t nextFirst = 0;
    int32_t nextEnd = 0;
    cursor.visited[next] = 1;
    // An element with a bad range is marked but adds nothing; the next lookup finds it visited and
    // ends the chain.
    if (!pointRange(tile, next, nextFirst, nextEnd)) {
      continue;
    }
    // The first point is skipped because it equals the chain's current last point. For example, A
    // = p0..p3 and B = p3..p5 join into p0..p5, six points.
    buildPoints.insert(buildPoints.end(), tile.points.begin() + nextFirst + 1,
                       tile.points.begin() + nextEnd);
    part.box.add(elementBox(tile, next, nextFirst, nextEnd));
  }
  part.end = static_cast<int>(buildPoints.size());
  return true;
}

// Fills a curved name label from the chain's points. False when the text id's low 20 bits are
// zero, there is no reader, the read fails (possibly setting `missing`), or the chain has fewer
// than 2 points.
bool TileRenderBuilder::makeRoadNameLabel(std::size_t slot, uint32_t textId,
                                          const RoadChainPart& part, uint32_t attributeIndex,
                                          const RoadAttributeTable& attributes, CurvedText& label,
                                          bool& missing) {
  missing = false;
  std::string text;
  if ((textId & 0xFFFFF) == 0 || !roadData.readText ||
      !roadData.readText(slot, textId, text, missing) || part.pointCount() < 2) {
    return false;
  }
  label.name = std::move(text);
  label.enabled = !label.name.empty();
  // The attribute index is range-checked before its flags are read.
  label.oneWay = attributes.contains(attributeIndex) && (attributes.flags(attributeIndex) & kOneWay);
  label.box = part.box;
  // The path stays in tile-relative units, as `buildPoints` holds them; `pathDistances` receives
  // the running length along it.
  label.pathPoints.assign(buildPoints.begin() + part.first, buildPoints.begin() + part.end);
  computeCumulativeLengths(label.pathPoints.data(), label.pathPoints.size(), label.pathDistances);
  return true;
}

// Fills a shield badge from a reference text. A reference containing ';' gets no shield, nor does
// a chain whose box area is 10000 square units or less or that has fewer than 2 points.
bool TileRenderBuilder::makeRoadShield(std::size_t slot, uint32_t textId, int16_t country,
                                       const RoadChainPart& part, uint16_t code,
                                       vec2<int32_t> tileOrigin, BadgeText& badge, bool& missing) {
  missing = false;
  std::string reference;
  if ((textId & 0xFFFFF) == 0 || !roadData.readText ||
      !roadData.readText(slot, textId, reference, missing) ||
      reference.find(';') != std::string::npos) {
    return false;
  }
  // In 64 bits: a long road's box overflows 32.
  const int64_t width = static_cast<int64_t>(part.box.maximum.x) + 1 - part.box.minimum.x;
  // Box edges are inclusive, hence +1: a box from 0 to 99 on both axes gives 100 × 100 = 10000 and
  // no shield, while 0 to 100 gives 10201 and passes.
  const int64_t height = static_cast<int64_t>(part.box.maximum.y) + 1 - part.box.minimum.y;
  if (!part.box.valid() || width * height <= kShieldMinimumArea || part.pointCount() < 2) {
    return false;
  }
  badge.enabled = !reference.empty();
  badge.countryIndex = static_cast<uint16_t>(country);
  badge.roadType = code;
  // Uses the badge colour of `currentStyle`, which the caller sets to the current code's style
  // before building.
  if (!badge.setRoadRef(reference, code, 0, currentStyle.text.badge.color.value)) {
    return false;
  }
  badge.box = part.box;
  // The path points are tile-relative, so the tile origin travels with them.
  badge.pathOrigin = tileOrigin;
  badge.pathPoints.assign(buildPoints.begin() + part.first, buildPoints.begin() + part.end);
  computeCumulativeLengths(badge.pathPoints.data(), badge.pathPoints.size(), badge.pathDistances);
  return true;
}

// Rebuilds one overlay or lane queue under its builder lock. The visible boxes are always the tile
// box, whatever the zoom. The queue counts as built only when the spec accepts the style, yet it
// is marked with zoom, 3D and density either way. Callers hold `tileLock` during the call.
void TileRenderBuilder::buildOverlayQueue(RenderQueue& queue, const RoadTile& tile,
                                          const std::vector<PolylinePart>& parts,
                                          const VXStyle& style, uint16_t key,
                                          const StyleContent& content) {
  std::lock_guard guard(queue.builderLock);
  startRoadQueueRebuild(queue, tile);
  {
    std::lock_guard boxes(queue.boxLock);
    queue.visibleBoxes.assign(1, tileBoxOf(tile));
  }
  // Replaces the builder's current style, so the road codes' style is no longer in effect after
  // this call.
  currentStyle = style;
  bool filled = false;
  const int zoom = static_cast<int>(styleZoom);
  if (lineSpec.fromStyle(currentStyle, buildContext(&content), true, filled)) {
    queue.styleZoom = zoom;
    queue.built = 1;
    lineSpec.build(queue, &parts);
  }
  markRoadQueueBuilt(queue, zoom, view3D.load(), screenDensity);
  queue.minZoom = style.zoom;
  if (StyleCollection* collection = this->style()) {
    // The variant argument is 1 only in 3D above zoom 11, matching the road queues' style records.
    collection->getStyles(StyleCollection::StyleMap::AttributeStyles, key, queue.styleRecords,
                          view3D.load() && zoom > kFlatZoomLimit ? 1 : 0);
  }
}

// Builds the line, upper and lower queues for each requested code, plus the overlay and lane
// queues. Returns false when a code's queues were still waiting for the GL thread or its texts
// were missing; the other codes are still built.
bool RoadRenderTile::buildGeometry(TileRenderBuilder& builder, std::size_t slot,
                                   const std::vector<uint16_t>& codes, const RoadTile& roadTile,
                                   int zoom, float density) {
  // `switchLock` is taken before `buildLock`; a locked style switch ends the build before any
  // queue is touched.
  std::lock_guard switching(builder.switchLock);
  if (builder.styleSwitchingLocked()) {
    return false;
  }
  std::lock_guard building(builder.buildLock);
  StyleCollection* collection = builder.style();
  if (collection == nullptr) {
    return false;
  }
  // The snapshot keeps the style content alive and unchanged for the whole build.
  const std::shared_ptr<const StyleContent> content = collection->snapshot();
  const int z = std::clamp(zoom, 0, kLastZoom);
  builder.styleZoom = static_cast<uint32_t>(z);
  builder.screenDensity = density;
  const bool threeD = builder.view3D.load();
  const bool overlays = builder.overlayEnabled.load();
  const bool lanes = builder.bicycleLanes.load();
  const bool oneWays = builder.oneWays.load();
  const bool signs = builder.streetSigns.load();
  const uint32_t detailLevel = collection->detailLevel();
  // Without a table, `contains` fails for every attribute, so every element is skipped and the
  // queues come out empty.
  const RoadAttributeTable attributes =
      builder.roadData.attributes ? builder.roadData.attributes(slot) : RoadAttributeTable{};
  const ItemBox tileBox = tileBoxOf(roadTile);
  const vec2<int32_t> origin = originOf(roadTile);

  std::shared_ptr<const VXStyle> overlayStyle;
  if (overlays) {
    // Overlay and lane styles are found with the first argument true, road styles with false.
    overlayStyle = content->find(true, kOverlayCode, static_cast<uint16_t>(z));
  }
  std::array<std::shared_ptr<const VXStyle>, kLastLaneKind + 1> laneStyles{};
  if (lanes) {
    for (uint16_t kind = kFirstLaneKind; kind <= kLastLaneKind; ++kind) {
      laneStyles[kind] = content->find(true, kind, static_cast<uint16_t>(z));
    }
  }
  // A style counts only when at least one of its line, polygon or point parts is enabled.
  const auto hasGeometry = [](const std::shared_ptr<const VXStyle>& style) {
    return style != nullptr && (style->line.enabled || style->polygon.enabled || style->point.enabled);
  };

  // The tile's points as the line builders take them.
  std::vector<vec2<float>> tilePoints;
  // Float copies of the raw points; layered parts point here unthinned, while chained lines are
  // thinned into `linePoints`.
  tilePoints.reserve(roadTile.points.size());
  for (const auto& p : roadTile.points) {
    tilePoints.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
  }
  std::vector<vec2<float>> linePoints;
  std::vector<vec2<int32_t>> scratch;
  LaneParts overlayParts;
  LaneParts laneParts;
  // Thinning cells halve with each zoom: at zoom 13 lines use 2^5 = 32 units and overlays 16; at
  // zoom 18 lines use 1.
  const float lineCell = std::ldexp(1.0f, 18 - z);
  const float overlayCell = std::ldexp(1.0f, 17 - z);

  bool result = true;
  // Sorting and removing duplicates builds each code once, in ascending order.
  std::vector<uint16_t> sorted = codes;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (const uint16_t c : sorted) {
    const std::shared_ptr<const VXStyle> record = content->find(false, c, static_cast<uint16_t>(z));
    // A code without a style at this zoom is skipped and does not change the result.
    if (record == nullptr) {
      continue;
    }
    // Copied into the builder because `makeRoadShield` reads the badge colour from `currentStyle`.
    builder.currentStyle = *record;
    const VXStyle& style = builder.currentStyle;
    if (!style.drawsAtDetail(detailLevel)) {
      continue;
    }
    PipelineItemSpec& spec = builder.lineSpec;
    if (!spec.fromStyle(style, builder.buildContext(content.get()), true, builder.filledArea)) {
      continue;
    }
    RenderQueue* line = nullptr;
    RenderQueue* upper = nullptr;
    RenderQueue* lower = nullptr;
    bool keepArrows = false;
    {
      // Queues are created here if absent; an arrow list that is already filled is kept and not
      // collected again.
      std::lock_guard guard(tileLock);
      line = &lineQueues.findOrInsert(c);
      upper = &upperQueues.findOrInsert(c);
      lower = &lowerQueues.findOrInsert(c);
      keepArrows = !arrowRecordLists[c].empty();
    }
    bool keepNames = false;
    bool keepBadges = false;
    {
      // Name and badge lists that are already filled are kept likewise.
      std::lock_guard guard(labelLock);
      keepNames = !curvedTextLists[c].empty();
      keepBadges = !badgeTextLists[c].empty();
    }
    CodeLabels labels;
    bool missing = false;
    {
      // The three builder locks are taken together, which avoids lock-order deadlocks with other
      // holders of them.
      std::scoped_lock queues(line->builderLock, upper->builderLock, lower->builderLock);
      if (line->dirty != 0 || upper->dirty != 0 || lower->dirty != 0) {
        // The GL thread has not taken the last build yet.
        result = false;
        continue;
      }
      line->builderKey = c;
      for (RenderQueue* queue : {line, upper, lower}) {
        startRoadQueueRebuild(*queue, roadTile);
      }
      // Both point buffers restart per code; `spec.parts` refers into `linePoints` until
      // `spec.build` runs.
      builder.buildPoints.clear();
      linePoints.clear();
      std::vector<PolylinePart> upperParts;
      std::vector<PolylinePart> lowerParts;
      RoadChainCursor cursor;
      // One flag per element of the whole tile, indexed by element number across all runs.
      cursor.visited.assign(roadTile.elements.size(), 0);

      for (const AttributeRun& run : roadTile.attributeRuns) {
        if (run.type != c || missing) {
          continue;
        }
        // Clamped so a run claiming more elements than the tile holds cannot index past it.
        const uint32_t runEnd = std::min<uint32_t>(
            static_cast<uint32_t>(run.firstElement) + run.elementCount,
            static_cast<uint32_t>(roadTile.elements.size()));
        // Pass 0 takes layered segments and starts chains at their heads; pass 1 adds overlays,
        // lanes and arrows and chains whatever is left unvisited.
        for (int pass = 0; pass < 2 && !missing; ++pass) {
          cursor.pass = pass;
          // Resetting the key makes the first chained element of the pass rebuild the cursor's
          // maps.
          cursor.key = RoadChainCursor::kNoKey;
          cursor.starts.clear();
          cursor.ends.clear();
          cursor.runEnd = runEnd;
          for (uint32_t e = run.firstElement; e < runEnd && !missing; ++e) {
            const RoadSegment* segment = firstSegmentOf(roadTile, e);
            if (segment == nullptr || !attributes.contains(segment->attributeIndex)) {
              // An attribute past the table names nothing to draw.
              cursor.visited[e] = 1;
              continue;
            }
            const uint16_t flags = attributes.flags(segment->attributeIndex);
            const uint8_t flagByte = attributes.flagByte(segment->attributeIndex);
            int32_t first = 0;
            int32_t end = 0;
            const bool hasPoints = pointRange(roadTile, e, first, end);
            // Done in pass 1 only, so each element adds its overlay, lane and arrow once; this
            // runs before the visited check, so chained and layered elements are included too.
            if (pass == 1 && hasPoints) {
              const vec2<int32_t>* points = roadTile.points.data() + first;
              const int count = end - first;
              if (lanes && (flagByte & kOverlayMark) && hasGeometry(overlayStyle)) {
                const int from = static_cast<int>(overlayParts.points.size());
                appendThinned(points, count, overlayCell, scratch, overlayParts.points);
                overlayParts.parts[c].push_back(partOver(overlayParts.points, from,
                                                         static_cast<int>(overlayParts.points.size()), 0));
              }
              // The first lane bit whose kind has a style wins, else kind 8. For example, flag
              // byte 0x60 with styles for kinds 5 and 6 tests 0x20 first and picks kind 5.
              if (lanes && (flags & kBicycleRoad) && hasGeometry(laneStyles[kLastLaneKind])) {
                uint16_t kind = kLastLaneKind;
                for (std::size_t bit = 0; bit < kLaneBits.size(); ++bit) {
                  const auto candidate = static_cast<uint16_t>(kFirstLaneKind + bit);
                  if ((flagByte & kLaneBits[bit]) && hasGeometry(laneStyles[candidate])) {
                    kind = candidate;
                    break;
                  }
                }
                const int from = static_cast<int>(laneParts.points.size());
                appendThinned(points, count, overlayCell, scratch, laneParts.points);
                laneParts.parts[kind].push_back(partOver(laneParts.points, from,
                                                         static_cast<int>(laneParts.points.size()), 0));
              }
              if (oneWays && !keepArrows && (flags & kOneWay)) {
                OneWayArrowRecord arrow;
                // An element with both layer bits counts as upper; arrow points are made absolute
                // with the tile origin.
                arrow.level = (flags & kUpperRoad)   ? OneWayArrowRecord::kUpper
                              : (flags & kLowerRoad) ? OneWayArrowRecord::kLower
                                                     : OneWayArrowRecord::kPlain;
                arrow.box = elementBox(roadTile, e, first, end);
                arrow.points.reserve(static_cast<std::size_t>(count));
                for (int i = 0; i < count; ++i) {
                  arrow.points.emplace_back(
                      saturatingTruncate(static_cast<double>(points[i].x) + origin.x),
                      saturatingTruncate(static_cast<double>(points[i].y) + origin.y));
                }
                labels.arrows.push_back(std::move(arrow));
              }
            }
            // From zoom 13, upper and lower segments go unthinned to their own parts at the
            // style's line width and are marked visited, so they never join the line queue's
            // chains.
            if (pass == 0 && z >= kLayeredRoadZoom && hasPoints &&
                (flags & (kUpperRoad | kLowerRoad))) {
              auto& layered = (flags & kUpperRoad) ? upperParts : lowerParts;
              layered.push_back(partOver(tilePoints, first, end, spec.lineWidth));
              cursor.visited[e] = 1;
            }
            if (cursor.visited[e] != 0) {
              continue;
            }
            cursor.element = e;
            RoadChainPart chain;
            // False also covers a pass-0 element that continues another chain; it is picked up by
            // that chain.
            if (!builder.chainRoadElements(roadTile, cursor, chain)) {
              continue;
            }
            // Only the chain's own points are thinned and appended, so each part covers just its
            // range in `linePoints`.
            const int from = static_cast<int>(linePoints.size());
            appendThinned(builder.buildPoints.data() + chain.first, chain.pointCount(), lineCell,
                          scratch, linePoints);
            spec.parts.push_back(partOver(linePoints, from, static_cast<int>(linePoints.size()),
                                          spec.lineWidth));
            line->holdsGeometry = 1;
            // Never null here: the loop already checked this element's first segment before
            // chaining.
            const RoadSegment* head = firstSegmentOf(roadTile, chain.firstElement);
            if (!keepNames && style.text.title.enabled) {
              auto name = std::make_shared<CurvedText>();
              builder.makeRoadNameLabel(slot, head->valueA, chain, head->attributeIndex,
                                        attributes, *name, missing);
              labels.curvedTexts.push_back(std::move(name));
            }
            // A shield is tried only if the name read left `missing` false.
            if (!missing && !keepBadges && style.text.badge.enabled && signs) {
              auto badge = std::make_shared<BadgeText>();
              if (builder.makeRoadShield(slot, head->valueB, head->country, chain, c, origin,
                                         *badge, missing)) {
                labels.badges.push_back(std::move(badge));
              }
            }
          }
        }
      }

      if (missing) {
        // The code waits for its texts; its queues stay empty.
        result = false;
        // `continue` also skips handing over this code's labels and arrows, so they are collected
        // again in a later build.
        spec.parts.clear();
        continue;
      }
      // All three queues share the mask of zooms where this code is listed.
      const uint32_t zoomBits = zoomBitsOf(content->roadCodes, c);
      line->zoomBits = upper->zoomBits = lower->zoomBits = zoomBits;
      line->styleZoom = z;
      line->built = 1;
      spec.build(*line);
      finishBoxes(*line, z, tileBox);

      // Layered queues are drawn as wide 3D lines without caps, and `dimension` is set back to 2
      // once they are built.
      if (z >= kLayeredRoadZoom) {
        spec.lineStyleBlock.startCap = 0;
        spec.lineStyleBlock.endCap = 0;
        spec.wide = true;
        spec.dimension = 3;
        // The original table is held before `darkenZoomTables` replaces `spec.featureStyle`, so
        // the lower queue is darkened from the original and not from the upper result.
        const std::shared_ptr<const VXFeatureZoomTable> baseTable = spec.featureStyle;
        darkenZoomTables(spec, baseTable, kUpperDarkening, false, density);
        if (style.line.outline) {
          spec.outlineColour = style.line.outlineColor.value;
          GLColor::adjustLightness(spec.outlineColour, kUpperDarkening);
        }
        upper->styleZoom = z;
        spec.build(*upper, &upperParts);
        upper->built = 1;
        darkenZoomTables(spec, baseTable, kLowerDarkening, true, density);
        if (style.line.outline) {
          spec.fillColour = style.line.fillColor.value;
          GLColor::adjustLightness(spec.fillColour, kLowerDarkening);
          spec.outlineColour = style.line.outlineColor.value;
          GLColor::adjustLightness(spec.outlineColour, kLowerDarkening);
        }
        lower->styleZoom = z;
        spec.build(*lower, &lowerParts);
        lower->built = 1;
        spec.dimension = 2;
        finishBoxes(*upper, z, tileBox);
        finishBoxes(*lower, z, tileBox);
      }
      // All three queues are marked, even below zoom 13 where the upper and lower ones hold
      // nothing.
      for (RenderQueue* queue : {line, upper, lower}) {
        markRoadQueueBuilt(*queue, z, threeD, density);
      }
      collection->getStyles(StyleCollection::StyleMap::Styles, c, line->styleRecords,
                            threeD && z > kFlatZoomLimit ? 1 : 0);
      spec.parts.clear();
    }
    {
      std::lock_guard guard(labelLock);
      // A list filled since the check above is kept rather than replaced.
      if (!labels.badges.empty() && badgeTextLists[c].empty()) {
        badgeTextLists[c] = std::move(labels.badges);
      }
      if (!labels.curvedTexts.empty() && curvedTextLists[c].empty()) {
        curvedTextLists[c] = std::move(labels.curvedTexts);
      }
    }
    // The arrow list is replaced even when this build collected none.
    if (!keepArrows) {
      std::lock_guard guard(tileLock);
      arrowRecordLists[c] = std::move(labels.arrows);
    }
  }

  // One overlay queue per road code that had marked elements, built under `tileLock`.
  if (overlays && overlayStyle != nullptr) {
    std::lock_guard guard(tileLock);
    for (const auto& [code, parts] : overlayParts.parts) {
      builder.buildOverlayQueue(overlayQueues.findOrInsert(code), roadTile, parts, *overlayStyle,
                                kOverlayCode, *content);
    }
  }
  if (lanes) {
    std::lock_guard guard(tileLock);
    for (const auto& [kind, parts] : laneParts.parts) {
      // A kind is collected only if its style has geometry, and kind 8 is never chosen without
      // one, so this check passes for every collected kind.
      if (laneStyles[kind] != nullptr) {
        builder.buildOverlayQueue(bikeLaneQueues.findOrInsert(kind), roadTile, parts,
                                  *laneStyles[kind], kind, *content);
      }
    }
  }
  return result;
}

bool RoadRenderTile::build(std::size_t slot, std::shared_ptr<const RoadTile> roadTile,
                           TileRenderBuilder& builder, const VXViewState& view) {
  // Nothing is built without a tile or a style collection.
  if (roadTile == nullptr) {
    return false;
  }
  StyleCollection* collection = builder.style();
  if (collection == nullptr) {
    return false;
  }
  const std::shared_ptr<const StyleContent> content = collection->snapshot();
  // The view zoom is truncated and clamped to 0..18 before it indexes the road code lists.
  const int z = std::clamp(saturatingTruncate(view.zoom), 0, kLastZoom);
  const bool threeD = builder.view3D.load();
  std::vector<uint16_t> lineCodes;
  std::vector<uint16_t> attributeCodes;
  {
    std::lock_guard guard(tileLock);
    tile = roadTile;
    tileId = roadTile->tileId;
    tileVersion = roadTile->version;
    originX = roadTile->box.x0;
    originY = roadTile->box.y0;
    // Only codes listed for this zoom whose bit is set in the tile's attribute types are
    // considered; line and traffic queues are tested for staleness separately.
    for (const int32_t listed : content->roadCodes[static_cast<std::size_t>(z)]) {
      if (listed < 0 || static_cast<std::size_t>(listed) >= roadTile->attributeTypes.size() ||
          !roadTile->attributeTypes.test(static_cast<std::size_t>(listed))) {
        continue;
      }
      const auto code = static_cast<uint16_t>(listed);
      // A commit on the GL thread clears the rebuild request under the queue's lock.
      const auto stale = [&](RenderQueue& queue) {
        std::lock_guard queueGuard(queue.builderLock);
        return queueIsStale(queue, z, threeD, view.density);
      };
      if (stale(lineQueues.findOrInsert(code))) {
        lineCodes.push_back(code);
      }
      if (stale(attributeQueues.findOrInsert(code))) {
        attributeCodes.push_back(code);
      }
    }
  }
  bool result = true;
  if (!lineCodes.empty()) {
    // Only the codes whose line queues are stale are rebuilt.
    result = buildGeometry(builder, slot, lineCodes, *roadTile, z, view.density);
    if (result) {
      engineLog(EngineLogModule::Styler, "Completed processing for tile = %d", tileId);
    } else {
      engineLog(EngineLogModule::Styler, "Process for tile = %d is incomplete.", tileId);
    }
    forgetMemoryUsage();
  }
  // Traffic is drawn for the current map version only.
  if (slot == 0 && !attributeCodes.empty()) {
    // The traffic build is called first, so it still runs when the geometry build returned false.
    result = buildTileAttributeGeometry(builder, slot, *this, attributeCodes, *roadTile, z,
                                        view.density) &&
             result;
  }
  std::lock_guard guard(tileLock);
  // The tile's zoom, density and 3D state move only when every requested build succeeded.
  if (result) {
    engineLog(EngineLogModule::Styler, "Setting styleZoom = %d, for tileid = %d \n", z, tileId);
    styleZoom = z;
    maxStyleZoom = std::max(maxStyleZoom, z);
    screenDensity = view.density;
    view3D = threeD;
  }
  // Box edges are inclusive, hence +1; the difference is taken in 64 bits before conversion. The
  // rectangle's four corners run from the origin and are set even when the build failed.
  const auto width = static_cast<float>(static_cast<int64_t>(roadTile->box.x1) - roadTile->box.x0 + 1);
  const auto height = static_cast<float>(static_cast<int64_t>(roadTile->box.y1) - roadTile->box.y0 + 1);
  tileRect = {0.0f, 0.0f, width, 0.0f, width, height, 0.0f, height};
  return result;
}
