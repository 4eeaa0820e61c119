#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/Vec2.h"

class RenderQueue;
class TileRenderBuilder;
struct PipelineItemSpec;
struct VXStyle;
struct VXViewState;

// One run of a polyline drawable's points: `count` points from `first`. A run that reaches
// past the points is left out.
struct PolylineRange {
  int first = 0;
  int count = 0;
  int id = -1;
};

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
  // way or a style that draws nothing. `value` not 0 on a route type builds the outline
  // apart under the bodies. `queueLock`, when given, is held around the queue's changes.
  static bool build(TileRenderBuilder& builder, const std::vector<vec2<float>>& points,
                    const std::vector<PolylineRange>& ranges, RenderQueue& queue,
                    const VXViewState& view, int type, int32_t value, bool front,
                    std::mutex* queueLock);
  // The spec from the record, one part per run that lies within the points, one build.
  static bool buildPipelineItems(TileRenderBuilder& builder, const VXStyle& record,
                                 PipelineItemSpec& spec, const std::vector<vec2<float>>& points,
                                 const std::vector<PolylineRange>& ranges, RenderQueue& queue,
                                 bool front);
};
