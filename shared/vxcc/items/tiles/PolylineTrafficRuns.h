#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/tiles/IndexRange.h"

class RenderQueue;
struct PipelineItemSpec;

// Builds a filled spec's polyline into the queue run by run, a run being consecutive ranges
// of one tag, each run in its colour: `levelColours`' colour for traffic levels 0 to 4 (a
// zero colour for a level the map lacks), `ownColour` for any other tag. Every item is
// stamped with its run's first point and tag. The queue's lists end up holding the items of
// other tags first, then those of level 4 down to level 0, so that level 0 is drawn last.
// Ranges that do not fit the points are skipped unread. The parts of a run are thinned to
// cells of `gridCell` units. False when no range fits.
bool buildTrafficRuns(PipelineItemSpec& spec, RenderQueue& queue,
                      const std::vector<vec2<float>>& points, const std::vector<IndexRange>& ranges,
                      float gridCell, const GLColor& ownColour,
                      const std::map<int32_t, GLColor>* levelColours);
