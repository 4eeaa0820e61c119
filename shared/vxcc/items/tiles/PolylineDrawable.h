#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/tiles/IndexRange.h"

class RenderQueue;
class TileRenderBuilder;
struct PipelineItemSpec;
struct VXStyle;
struct VXViewState;

// The drawable's name for its runs.
using PolylineRange = IndexRange;

// A list of points drawn like the map's own roads of one feature type: routes, their pieces
// and the walked trail. The geometry goes into a render queue through the tile render
// builder, whose style copy and spec it uses under the builder's locks.
class PolylineDrawable {
 public:
  // Feature types that can be drawn this way; 31 is an alternative route, drawn as type 3 in
  // the builder's route colour.
  static constexpr int kRouteType = 0;
  static constexpr int kTrafficRouteType = 1;
  static constexpr int kAlternativeRouteType = 31;

  // All points as one run.
  static bool buildFromPoints(TileRenderBuilder& builder, const std::vector<vec2<float>>& points,
                              RenderQueue& queue, const VXViewState& view, int type, int32_t value,
                              bool front, std::mutex* queueLock);
  // Clears the queue and fills it with the runs drawn with the style of `type` at the view's
  // integer zoom, then stamps it with what it was built for (style zoom, density, detail
  // flag, build scale, the type's widths per zoom) and marks it dirty for the GL thread.
  // False, with the queue untouched, for no points, no runs, a style switch in progress or a
  // type without a style record; false after clearing it for a type that is not drawn this
  // way or a style that draws nothing. `value`, the traffic flag, not 0 on a route type
  // splits the build into traffic runs (see buildPipelineItems). `queueLock`, when given, is
  // held around the queue's changes.
  static bool build(TileRenderBuilder& builder, const std::vector<vec2<float>>& points,
                    const std::vector<IndexRange>& ranges, RenderQueue& queue,
                    const VXViewState& view, int type, int32_t value, bool front,
                    std::mutex* queueLock);
  // The spec from the record, one part per run that lies within the points, one build.
  // With the builder's traffic flag set on a route type instead: the spec without per-zoom
  // properties, its outlines as items of their own under the bodies, one build per run of
  // ranges with equal tags in the run's traffic colour, the items of traffic levels ordered
  // so that level 0 is drawn last (buildTrafficRuns). False when no run fits the points.
  static bool buildPipelineItems(TileRenderBuilder& builder, const VXStyle& record,
                                 PipelineItemSpec& spec, const std::vector<vec2<float>>& points,
                                 const std::vector<IndexRange>& ranges, RenderQueue& queue,
                                 bool front);
};
