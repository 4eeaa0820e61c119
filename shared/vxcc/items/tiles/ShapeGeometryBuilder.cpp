// The geometry step of a shape render tile: lines and area rings thinned by a grid that
// depends on the feature and the zoom, areas of many points drawn from their stored
// triangulation, and the names of named water lines cut into label pieces.

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/geometry/GridDecimation.h"
#include "shared/vxcc/base/geometry/PathDistances.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Codes whose queues are rebuilt at every integer zoom and thinned by their base alone.
bool isEveryZoomCode(uint16_t code) {
  // These codes also pin their queue's zoom range to the build zoom, so any other integer zoom
  // makes them stale.
  return code == 1011 || code == 1015 || code == 1016 || code == 1031;
}
// Named water lines: drawn as plain lines, with their names laid along them.
bool isNamedLineCode(uint16_t code) { return code == 1129 || code == 1133 || code == 1134; }
// The sea: drawn whatever its size, always thinned by its base.
constexpr uint16_t kSeaCode = 1012;
// Runs longer than this are thinned with a coarser cell; filled areas longer than the
// second limit are drawn only from their stored triangulation.
constexpr int kFineRunPoints = 2500;
// The base used instead of shapeThinningBase for long non-sea runs; it is divided by the cell
// scale like any base.
constexpr float kCoarseCellBase = 10.0f;
constexpr int kMaxFilledRunPoints = 9999;
// Label pieces are cut by this many units of cumulative path length.
constexpr uint32_t kLabelPieceLength = 4000;
// Up to this zoom a queue's visible boxes are just the whole tile, with no cell mask built.
constexpr int kBoxListMaxZoom = 9;

// The first field of a name whose fields are separated by "#" or "/".
std::string firstNameField(const std::string& name) {
  // With no separator, npos keeps the whole name: "Main#x" gives "Main", while "#x" gives an empty
  // field that is skipped.
  return name.substr(0, name.find_first_of("#/"));
}

// Appends the thinned run to `out`; answers the number of points appended.
int appendThinned(const std::vector<MercatorPosition>& source, int first, int end, float cell,
                  std::vector<vec2<float>>& out) {
  // The run is copied to contiguous floats because the grid thinner takes a pointer and a count;
  // validRange guarantees first <= end.
  std::vector<vec2<float>> run;
  run.reserve(static_cast<std::size_t>(end - first));
  for (int i = first; i < end; ++i) {
    run.emplace_back(static_cast<float>(source[static_cast<std::size_t>(i)].x),
                     static_cast<float>(source[static_cast<std::size_t>(i)].y));
  }
  const std::size_t before = out.size();
  decimatePointsByGrid(run.data(), static_cast<int>(run.size()), cell, out);
  // The count is taken from the growth of out, because out already holds earlier parts of the same
  // code.
  return static_cast<int>(out.size() - before);
}

void appendRaw(const std::vector<MercatorPosition>& source, int first, int end,
               std::vector<vec2<float>>& out) {
  for (int i = first; i < end; ++i) {
    out.emplace_back(static_cast<float>(source[static_cast<std::size_t>(i)].x),
                     static_cast<float>(source[static_cast<std::size_t>(i)].y));
  }
}

bool validRange(const ShapeTile& tile, int first, int end) {
  // Negative, reversed or past-the-end ranges are rejected; an empty range (first == end) passes.
  return first >= 0 && first <= end && static_cast<std::size_t>(end) <= tile.points.size();
}

// A filled area the tile already triangulated: its points with the tile's own index marks.
void appendMeshPart(const ShapeTile& tile, int first, int end, const int16_t* marksBegin,
                    const int16_t* marksEnd, std::vector<vec2<float>>& points,
                    PipelineItemSpec& spec) {
  // Part indices are offsets into the shared points vector, so the start is taken before
  // appending.
  const auto partFirst = static_cast<int>(points.size());
  appendRaw(tile.points, first, end, points);
  PolylinePart part;
  part.points = &points;
  part.first = partFirst;
  part.end = static_cast<int>(points.size());
  // The tile's int16 marks are read as uint16 triangle indices into this part.
  part.indexBegin = reinterpret_cast<const uint16_t*>(marksBegin);
  part.indexEnd = reinterpret_cast<const uint16_t*>(marksEnd);
  spec.meshParts.push_back(part);
}

// The named line's label pieces, each a curved text over its points.
void appendLabelPieces(const ShapeTile& tile, int first, int end, const std::string& name,
                       ShapeRenderTile::CurvedTextList& labels) {
  // The label box adds the tile origin to every point below, so these points are taken as offsets
  // from it.
  std::vector<vec2<int32_t>> points;
  points.reserve(static_cast<std::size_t>(end - first));
  for (int i = first; i < end; ++i) {
    const MercatorPosition& point = tile.points[static_cast<std::size_t>(i)];
    points.emplace_back(point.x, point.y);
  }
  std::vector<uint32_t> distances;
  computeCumulativeLengths(points.data(), points.size(), distances);
  // Each piece gets its own path, and its distances are recomputed over that piece alone.
  for (const auto& [pieceFirst, pieceEnd] : cutLabelPieces(distances)) {
    auto label = std::make_shared<CurvedText>();
    label->name = name;
    label->enabled = true;
    label->pathOrigin = {tile.box.x0, tile.box.y0};
    label->pathPoints.assign(points.begin() + pieceFirst, points.begin() + pieceEnd);
    computeCumulativeLengths(label->pathPoints.data(), label->pathPoints.size(),
                             label->pathDistances);
    for (const vec2<int32_t>& point : label->pathPoints) {
      // Widening to double before adding the origin keeps the sum from overflowing int32; the
      // truncation saturates.
      label->box.add({saturatingTruncate(static_cast<double>(point.x) + tile.box.x0),
                      saturatingTruncate(static_cast<double>(point.y) + tile.box.y0)});
    }
    labels.push_back(std::move(label));
  }
}

// The spec of a named line: a plain line of the record's fill colour and width.
void prepareNamedLineSpec(PipelineItemSpec& spec, const VXStyle& record,
                          const StyleContent& content, uint16_t code, float cellScale,
                          float density, bool threeD, int zoom) {
  // The spec is the builder's shared one, so whatever the previous code left is cleared first.
  spec.reset();
  spec.kind = PipelineItemSpec::kLines;
  spec.fillColour = record.line.fillColor.value;
  spec.lineWidth = record.line.fillWidth;
  spec.scale = cellScale * density;
  spec.density = density;
  // Wide lines are used in 3D or above zoom 14.
  spec.wide = threeD || zoom > 14;
  // Attribute records take their zoom table from the attribute tables, and all others from the
  // line tables.
  const auto& tables = record.isAttribute ? content.attributeZoomTables : content.lineZoomTables;
  const auto table = tables.find(code);
  if (table != tables.end()) {
    spec.featureStyle = std::make_shared<const VXFeatureZoomTable>(table->second);
    // Two copies are kept, the table as stored and one scaled by density: a width of 2 at density
    // 3 becomes 6. A code with no table gets neither.
    VXFeatureZoomTable scaled = table->second;
    for (VXFeatureProperties& entry : scaled) {
      entry.width *= density;
      entry.outlineWidth *= density;
    }
    spec.scaledFeatureStyle = std::make_shared<const VXFeatureZoomTable>(scaled);
  }
}

}  // namespace

// The grid base in tile units, before it is divided by the cell scale. Code 1003 at zoom 12 gives
// 6, and an unlisted code at zoom 10 gives 2.
int shapeThinningBase(uint16_t code, int zoom) {
  if (isEveryZoomCode(code)) {
    return zoom < 7 ? 4 : zoom < 9 ? 2 : 1;
  }
  switch (code) {
    case 1001:
    case 1002:
    case 1005:
    case 1010:
    case 1030:
      return zoom < 11 ? 10 : zoom < 14 ? 5 : 2;
    case 1003:
      return zoom < 11 ? 10 : zoom < 13 ? 6 : 3;
    case kSeaCode:
      return zoom < 11 ? 2 : 1;
    default:
      return zoom < 9 ? 4 : zoom < 11 ? 2 : 1;
  }
}

// Pieces are cut greedily. For distances 0, 1500, 3000, 4500, 6000, the first piece is (0,3),
// because 4500 is at least 4000 past the start, and the next is (3,5). Consecutive pieces share no
// point.
std::vector<std::pair<int, int>> cutLabelPieces(const std::vector<uint32_t>& distances) {
  std::vector<std::pair<int, int>> pieces;
  const auto count = static_cast<int>(distances.size());
  int start = 0;
  while (start < count) {
    int end = start + 1;
    while (end < count && distances[static_cast<std::size_t>(end)] -
                                  distances[static_cast<std::size_t>(start)] <
                              kLabelPieceLength) {
      ++end;
    }
    // A piece of one point has no direction to lay a name along.
    if (end - start >= 2) {
      pieces.emplace_back(start, end);
    }
    start = end;
  }
  return pieces;
}

bool ShapeRenderTile::buildGeometry(TileRenderBuilder& builder, const std::set<uint16_t>& codes,
                                    const ShapeTile& shapeTile, const VXViewState& view) {
  // The switch lock is held for the whole build. While a style switch is locked the build reports
  // incomplete, so the tile keeps its old zoom and is asked again.
  std::lock_guard switching(builder.switchLock);
  if (builder.styleSwitchingLocked()) {
    return false;
  }
  // Lock order is switchLock, then buildLock, then per code tileLock and builderLock.
  std::lock_guard building(builder.buildLock);
  StyleCollection* style = builder.style();
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  if (content == nullptr) {
    // With no style content there is nothing to build, and the build counts as complete.
    return true;
  }
  const int zoom = saturatingTruncate(view.zoom);
  // Style lookups take a 16-bit zoom key, so the zoom is clamped into 0 to 65535; the builder
  // stores a negative zoom as 0.
  const auto styleZoomKey = static_cast<uint16_t>(std::clamp(zoom, 0, 0xFFFF));
  builder.styleZoom = static_cast<uint32_t>(std::max(zoom, 0));
  builder.screenDensity = view.density;
  const float density = view.density;
  const bool threeD = builder.view3D.load();
  // The zoom scale of z + 0.5: cells shrink by √2 per half zoom.
  const float cellScale =
      static_cast<float>(std::exp2(static_cast<double>(zoom) - 17.0) * std::sqrt(2.0));
  const ItemBox tileBox(shapeTile.box.x0, shapeTile.box.y0, shapeTile.box.x1, shapeTile.box.y1);
  // This turns false when any code is left for a later update.
  bool result = true;

  for (const uint16_t code : codes) {
    const auto range = shapeTile.featureIndex.find(code);
    if (range == shapeTile.featureIndex.end()) {
      continue;
    }
    const float base = static_cast<float>(shapeThinningBase(code, zoom));
    const std::shared_ptr<const VXStyle> record =
        style->findStyle(StyleCollection::StyleMap::Styles, code, styleZoomKey);
    if (record == nullptr) {
      continue;
    }
    builder.currentStyle = *record;
    if (!record->drawsAtDetail(style->detailLevel())) {
      continue;
    }
    // One spec serves every code in turn; its parts are cleared after each build because they
    // point into that code's locals.
    PipelineItemSpec& spec = builder.lineSpec;
    const bool namedLine = isNamedLineCode(code);
    if (namedLine) {
      // Named lines are never treated as filled areas, so their points are always thinned rather
      // than meshed.
      builder.filledArea = false;
      prepareNamedLineSpec(spec, *record, *content, code, cellScale, density, threeD, zoom);
    } else {
      bool filled = false;
      // fromStyle reports through filled whether the record draws a filled area; a code it rejects
      // is skipped.
      if (!spec.fromStyle(*record, builder.buildContext(content.get()), true, filled)) {
        continue;
      }
      builder.filledArea = filled;
    }
    if (isEveryZoomCode(code)) {
      // Pinning the range to the build zoom makes queueStyleIsStale report these codes at any
      // other zoom.
      spec.zoomRangeMin = zoom;
      spec.zoomRangeMax = zoom;
    }

    RenderQueue* queue = nullptr;
    {
      // The tile lock covers only the lookup and the keep-or-clear decision; geometry is built
      // without it.
      std::lock_guard guard(tileLock);
      queue = &areaQueues.findOrInsert(code);
      queue->builderKey = code;
      // A build still waiting for its commit is kept for it; the code is built again by a
      // later update.
      if (queue->dirty != 0) {
        result = false;
        continue;
      }
      // The queue is kept as it is when it was built at zoom 1 or above, has no request, is not
      // textured, holds no geometry, and the style at its old zoom matches the new one in line,
      // polygon, point and text.
      const int32_t oldZoom = queue->styleZoom;
      if (oldZoom >= 1 && queue->rebuildRequested == 0 && !spec.textured &&
          queue->holdsGeometry == 0) {
        const std::shared_ptr<const VXStyle> old = style->findStyle(
            StyleCollection::StyleMap::Styles, code, static_cast<uint16_t>(oldZoom));
        if (old != nullptr && old->line == record->line && old->polygon == record->polygon &&
            old->point == record->point && old->text == record->text) {
          continue;
        }
      }
      // The queue is emptied before the rebuild, and its geometry flag reset, while the tile lock
      // is still held.
      queue->clear();
      queue->holdsGeometry = 0;
    }
    // Draws skip the queue while it is rebuilt; the tile lock is taken only after it.
    std::unique_lock queueBuild(queue->builderLock);

    std::vector<vec2<float>> points;
    // A deque keeps earlier ring-size vectors in place as new ones are added, so the data pointers
    // that parts hold stay valid until spec.build.
    std::deque<std::vector<uint16_t>> ringSizes;
    ShapeRenderTile::CurvedTextList labels;
    const bool filledArea = builder.filledArea;
    bool holdsGeometry = false;

    // The line range is clamped to the tile's lines at the top, and below at zero by the loop
    // start.
    const int lineEnd = std::min<int>(range->second.firstLine + range->second.lineCount,
                                      static_cast<int>(shapeTile.lines.size()));
    for (int line = std::max<int>(range->second.firstLine, 0); line < lineEnd; ++line) {
      int32_t first = 0;
      int32_t end = 0;
      // A line whose point range is invalid is skipped, and gets no label either.
      shapeTile.getElementRange(line, first, end);
      if (!validRange(shapeTile, first, end)) {
        continue;
      }
      std::string name;
      // Lines without a name carry 1 as their part value.
      int32_t nameNumber = 1;
      if (namedLine) {
        nameNumber = shapeTile.getElementNameNumber(line, name);
      }
      const int16_t* marksBegin = nullptr;
      const int16_t* marksEnd = nullptr;
      // A filled element with stored marks is drawn from its triangulation, with no thinning.
      if (filledArea && shapeTile.getElementPoints(line, marksBegin, marksEnd)) {
        appendMeshPart(shapeTile, first, end, marksBegin, marksEnd, points, spec);
      } else {
        const int count = end - first;
        // A non-sea filled run with more than 9999 points is dropped entirely.
        if (code != kSeaCode && filledArea && count > kMaxFilledRunPoints) {
          continue;
        }
        const bool baseCell = code == kSeaCode || isEveryZoomCode(code) || count <= kFineRunPoints;
        // At zoom 15 the cell scale is 2^-2 · √2 ≈ 0.354, so a base of 2 gives a cell of about
        // 5.66 and the coarse base of 10 gives about 28.3.
        const float cell = (baseCell ? base : kCoarseCellBase) / cellScale;
        const auto partFirst = static_cast<int>(points.size());
        const int kept = appendThinned(shapeTile.points, first, end, cell, points);
        // A run thinned to nothing adds no part and does not mark the queue as holding geometry.
        if (kept > 0) {
          spec.addPolylinePart(points, static_cast<float>(nameNumber), 0.0f, partFirst,
                               partFirst + kept);
          holdsGeometry = true;
        }
      }
      // Labels are cut from the unthinned points, and only when the record's title is enabled.
      if (namedLine && record->text.title.enabled) {
        const std::string shown = firstNameField(name);
        if (!shown.empty()) {
          appendLabelPieces(shapeTile, first, end, shown, labels);
        }
      }
    }

    // Polygons are clamped to the tile's polygon list in the same way as lines.
    const int polygonEnd = std::min<int>(range->second.firstPolygon + range->second.polygonCount,
                                         static_cast<int>(shapeTile.polygons.size()));
    for (int polygon = std::max<int>(range->second.firstPolygon, 0); polygon < polygonEnd;
         ++polygon) {
      int32_t first = 0;
      int32_t end = 0;
      shapeTile.getPolygonRange(polygon, first, end);
      if (!validRange(shapeTile, first, end)) {
        continue;
      }
      const int16_t* marksBegin = nullptr;
      const int16_t* marksEnd = nullptr;
      if (filledArea && shapeTile.getPolygonPoints(polygon, marksBegin, marksEnd)) {
        appendMeshPart(shapeTile, first, end, marksBegin, marksEnd, points, spec);
        // A meshed polygon skips the ring checks below.
        continue;
      }
      const int count = end - first;
      if (code != kSeaCode && filledArea && count > kMaxFilledRunPoints) {
        continue;
      }
      // This is the same cell rule as for lines, written as its negation.
      const bool coarse = !isEveryZoomCode(code) && code != kSeaCode && count > kFineRunPoints;
      const float cell = (coarse ? kCoarseCellBase : base) / cellScale;
      // Rings whose sizes pass the polygon's points are damage: the polygon is skipped.
      const std::vector<int16_t>& rings = shapeTile.polygons[static_cast<std::size_t>(polygon)].ringSizes;
      int64_t ringTotal = 0;
      for (const int16_t size : rings) {
        // Sizes are read as uint16, so a stored -1 counts as 65535 and makes the total exceed the
        // polygon's points.
        ringTotal += static_cast<uint16_t>(size);
      }
      if (rings.empty() || ringTotal > count) {
        continue;
      }
      std::vector<uint16_t>& thinnedSizes = ringSizes.emplace_back();
      const auto partFirst = static_cast<int>(points.size());
      int ringFirst = first;
      for (const int16_t size : rings) {
        const int ringCount = static_cast<uint16_t>(size);
        // Each ring is thinned on its own, so rings never merge, and its kept count becomes its
        // new size.
        thinnedSizes.push_back(static_cast<uint16_t>(
            appendThinned(shapeTile.points, ringFirst, ringFirst + ringCount, cell, points)));
        ringFirst += ringCount;
      }
      // One part is added per polygon, carrying its ring count and the thinned sizes.
      spec.addPolylinePart(points, 0.0f, 0.0f, partFirst, static_cast<int>(points.size()),
                           nullptr, nullptr, static_cast<int>(thinnedSizes.size()),
                           thinnedSizes.data());
      holdsGeometry = true;
    }

    // Bit n is set when the content lists this code at zoom n; zoomFade reads these bits.
    uint32_t zoomBits = 0;
    for (int level = 0; level < StyleContent::kZoomCount; ++level) {
      const auto& listed = content->shapeCodes[static_cast<std::size_t>(level)];
      if (std::find(listed.begin(), listed.end(), static_cast<int32_t>(code)) != listed.end()) {
        zoomBits |= 1u << level;
      }
    }
    queue->zoomBits = zoomBits;
    queue->origin = {shapeTile.box.x0, shapeTile.box.y0};
    queue->bounds = tileBox;
    queue->styleZoom = zoom;
    // The built flag follows whether the spec has a nonzero line width.
    queue->built = spec.lineWidth != 0.0f ? 1 : 0;
    queue->holdsGeometry = holdsGeometry ? 1 : 0;
    // spec.build reads the parts, which point into this code's points and ring sizes; they are
    // cleared before those go out of scope.
    spec.build(*queue);
    // The parts point into this build's points and ring sizes.
    spec.parts.clear();
    spec.meshParts.clear();

    // Above zoom 9 the queue derives a cell mask and visible boxes; at lower zooms the whole tile
    // is its one visible box, set under the box lock.
    if (zoom > kBoxListMaxZoom) {
      queue->buildCellMask();
      queue->buildVisibleBoxes();
    } else {
      std::lock_guard boxes(queue->boxLock);
      queue->visibleBoxes.assign(1, tileBox);
    }
    // The builder lock is released before the label and tile locks are taken, so it is never held
    // together with them here.
    queueBuild.unlock();
    if (!labels.empty()) {
      std::lock_guard guard(labelLock);
      // A non-empty result replaces the code's whole label list; an empty one leaves the earlier
      // labels in place.
      curvedTextLists[code] = std::move(labels);
    }
    // The queue is marked as built under the tile lock. dirty = 1 waits for the draw's commit and
    // makes a later build skip the queue. buildScale is 2^(zoom-17) without the √2, so zoom 15
    // gives 0.25.
    std::lock_guard guard(tileLock);
    queue->styleZoom = zoom;
    queue->buildScale = static_cast<float>(std::exp2(static_cast<double>(zoom) - 17.0));
    queue->view3D = threeD ? 1 : 0;
    queue->dirty = 1;
    queue->buildValue = density;
    queue->rebuildRequested = 0;
  }
  return result;
}
