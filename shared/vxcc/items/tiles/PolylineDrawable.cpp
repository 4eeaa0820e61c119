/*
 * Draws a point list into a render queue with the style of a map feature type. build takes the
 * builder's switch and build locks and finds the style record for the type at the view's truncated
 * zoom. It copies that record into the builder, reshaping it for an alternative route, then clears
 * the queue. buildPipelineItems then turns the spec and runs into items, and on success build
 * stamps the queue with its settings. Every queue change goes through underQueueLock, so a
 * caller's queue lock covers all of them.
 */
#include "shared/vxcc/items/tiles/PolylineDrawable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/PolylineTrafficRuns.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Alternative routes borrow this type's style record and per-zoom style list. They are drawn 80 %
// as wide, in the builder's colour, with the outline 0.2 darker.
constexpr int kPlainRouteType = 3;
constexpr float kAlternativeWidthFactor = 0.8f;
constexpr float kAlternativeOutlineLightness = -0.2f;
// Lines wider than this many pixels become wide lines while a drawable is built.
constexpr int kDrawableThickLineThreshold = 3;
// Widths per zoom carry the 3D factors above this zoom.
constexpr int kFlatZoomLimit = 11;

// Types 0 to 3, 10 to 12 and the alternative route; any other type that has a style record still
// clears the queue and fails.
bool drawnAsPolyline(int type) {
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 10:
    case 11:
    case 12:
    case PolylineDrawable::kAlternativeRouteType:
      return true;
    default:
      return false;
  }
}

// The plain and traffic route types, which get the traffic split and wider thinning cells.
bool routeType(int type) {
  return type == PolylineDrawable::kRouteType || type == PolylineDrawable::kTrafficRouteType;
}

// Runs the queue change under the owner's lock when one is given.
template <typename Change>
void underQueueLock(std::mutex* queueLock, Change&& change) {
  if (queueLock != nullptr) {
    std::lock_guard guard(*queueLock);
    change();
  } else {
    change();
  }
}

}  // namespace

bool PolylineDrawable::buildFromPoints(TileRenderBuilder& builder,
                                       const std::vector<vec2<float>>& points, RenderQueue& queue,
                                       const VXViewState& view, int type, int32_t value, bool front,
                                       std::mutex* queueLock) {
  // Empty points give a 0-point run that build rejects; more than INT32_MAX points are cut to that
  // count.
  const std::vector<IndexRange> whole{
      IndexRange{0, static_cast<int32_t>(std::min<std::size_t>(points.size(), INT32_MAX)),
                 IndexRange::kNoTag}};
  return build(builder, points, whole, queue, view, type, value, front, queueLock);
}

bool PolylineDrawable::build(TileRenderBuilder& builder, const std::vector<vec2<float>>& points,
                             const std::vector<IndexRange>& ranges, RenderQueue& queue,
                             const VXViewState& view, int type, int32_t value, bool front,
                             std::mutex* queueLock) {
  // The switch lock, then the build lock, both held until return. A running style switch, or empty
  // points or runs, returns false before the build lock is taken.
  std::lock_guard switching(builder.switchLock);
  if (builder.styleSwitchingLocked() || points.empty() || ranges.empty()) {
    return false;
  }
  std::lock_guard building(builder.buildLock);
  StyleCollection* collection = builder.style();
  if (collection == nullptr) {
    return false;
  }
  // The view zoom is truncated and clamped to the style's zoom table, e.g. 14.7 gives 14 and -1
  // gives 0.
  const int zoom = std::clamp(saturatingTruncate(view.zoom), 0, StyleContent::kZoomCount - 1);
  const int lookupType = type == kAlternativeRouteType ? kPlainRouteType : type;
  if (lookupType < 0 || lookupType > UINT16_MAX) {
    return false;
  }
  const std::shared_ptr<const VXStyle> record =
      collection->findStyle(StyleCollection::StyleMap::Styles, static_cast<uint16_t>(lookupType),
                            static_cast<uint16_t>(zoom));
  if (record == nullptr) {
    return false;
  }
  // These builder fields are set before the type is known to be drawable, and they stay set after
  // any later failure.
  builder.featureType = type;
  builder.currentStyle = *record;
  builder.styleZoom = static_cast<uint32_t>(zoom);
  builder.screenDensity = view.density;
  builder.featureValue = value;
  if (type == kAlternativeRouteType) {
    VXLineStyle& line = builder.currentStyle.line;
    line.fillWidth *= kAlternativeWidthFactor;
    line.fillColor.value = builder.colour;
    line.outlineColor.value = builder.colour;
    GLColor::adjustLightness(line.outlineColor.value, kAlternativeOutlineLightness);
  }
  // Cleared before the type check, so a type that is not drawn this way leaves an empty queue.
  underQueueLock(queueLock, [&queue] { queue.clear(); });
  if (!drawnAsPolyline(type)) {
    return false;
  }
  // Traffic routes drop fill textures from the copy, both flat and 3D.
  if (type == kTrafficRouteType) {
    builder.currentStyle.line.fillTextureFlag = false;
    builder.currentStyle.line.fillTexture3DFlag = false;
  }
  // The thick-line threshold is swapped to 3 pixels for this build and put back right after it,
  // before the result is checked.
  const int threshold = builder.thickLineThreshold.exchange(kDrawableThickLineThreshold);
  bool built = false;
  underQueueLock(queueLock, [&] {
    built = buildPipelineItems(builder, builder.currentStyle, builder.lineSpec, points, ranges,
                               queue, front);
  });
  builder.thickLineThreshold.store(threshold);
  if (!built) {
    return false;
  }
  // The builder's 3D flag sets both queue flags. The per-zoom style list carries 3D factors only
  // when 3D is on and the zoom is above 11.
  const bool detailed = builder.view3D.load();
  underQueueLock(queueLock, [&] {
    queue.styleZoom = zoom;
    queue.density = view.density;
    queue.view3D = detailed ? 1 : 0;
    queue.detailed = detailed ? 1 : 0;
    queue.buildScale = ZoomScaleTable::scale(zoom);
    queue.dirty = 1;
    collection->getStyles(StyleCollection::StyleMap::Styles, static_cast<uint16_t>(lookupType),
                          queue.styleRecords, detailed && zoom > kFlatZoomLimit ? 1 : 0);
  });
  return true;
}

bool PolylineDrawable::buildPipelineItems(TileRenderBuilder& builder, const VXStyle& record,
                                          PipelineItemSpec& spec,
                                          const std::vector<vec2<float>>& points,
                                          const std::vector<IndexRange>& ranges, RenderQueue& queue,
                                          bool /*front*/) {
  spec.reset();
  StyleCollection* collection = builder.style();
  const std::shared_ptr<const StyleContent> content =
      collection != nullptr ? collection->snapshot() : nullptr;
  // An alternative route is drawn in the route colour of its copy, so the plain route's
  // widths and colours per zoom must not stand in for it.
  const StyleContent* tables =
      builder.featureType == kAlternativeRouteType ? nullptr : content.get();
  bool filled = false;
  if (!spec.fromStyle(record, builder.buildContext(tables), false, filled)) {
    return false;
  }
  builder.filledArea = filled;
  const bool trafficSplit = builder.featureValue != 0 && routeType(builder.featureType);
  queue.trafficSplit = trafficSplit ? 1 : 0;
  const float scale = ZoomScaleTable::scale(static_cast<int>(builder.styleZoom));
  // Thinning cells are 1.5 units for routes and 1 otherwise, divided by the zoom's scale, so a
  // route at scale 0.5 gets cells of 3. A non-positive scale gives 1 for either.
  const float cellUnits = routeType(builder.featureType) ? 1.5f : 1.0f;
  const float gridCell = scale > 0.0f ? cellUnits / scale : 1.0f;
  if (trafficSplit) {
    // Runs draw in their own colours, which per-zoom colours would override.
    spec.featureStyle = nullptr;
    spec.scaledFeatureStyle = nullptr;
    spec.lineParams.separateOutline = true;
    const GLColor ownColour = spec.fillColour;
    const std::map<int32_t, GLColor>* levelColours =
        content != nullptr ? &content->navigation.routeTrafficColors : nullptr;
    // The spec's own fill colour, as fromStyle left it, colours the runs whose tag is not a
    // traffic level.
    return buildTrafficRuns(spec, queue, points, ranges, gridCell, ownColour, levelColours);
  }
  const auto pointCount = static_cast<int64_t>(points.size());
  // Ranges outside the points are skipped, and each remaining one becomes a part at the spec's
  // line width. If none remain, nothing is built and the result is false.
  for (const IndexRange& range : ranges) {
    if (!range.fits(pointCount)) {
      continue;
    }
    spec.addPolylinePart(points, spec.lineWidth, 0.0f, range.first, range.end, nullptr, nullptr, 1,
                         nullptr, 0.0f, 0.0f, gridCell);
  }
  if (spec.parts.empty()) {
    return false;
  }
  spec.build(queue);
  return true;
}
