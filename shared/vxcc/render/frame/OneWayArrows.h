#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

class RoadRenderTile;
struct VXStyle;
struct VXViewState;

// The one-way arrows along the visible roads, placed anew for every view from the arrow
// records of the road render tiles, so that no two arrows of a view overlap. In tile mode the
// arrows go into each tile's arrow queue of the road's level and code, and the road pass draws
// them above their road layer; otherwise (traffic or bicycle lanes drawn, which take the
// tiles' layers) they go into a list of their own, one queue per tile, drawn over the map.
// GL thread only.
class OneWayArrows {
 public:
  // The attribute styles of the arrows and of the symbol drawn over them.
  static constexpr uint16_t kArrowStyleCode = 30;
  static constexpr uint16_t kSecondArrowStyleCode = 31;
  // Road code 9 never carries arrows.
  static constexpr int32_t kRoadCodeWithoutArrows = 9;
  // Mercator units between two arrows at scale 1.
  static constexpr float kSpacing = 100.0f;
  // Position (x, y) and texture coordinates (u, v) of one arrow vertex.
  static constexpr int32_t kVertexStride = 16;
  static constexpr uint32_t kTexCoordOffset = 8;
  // A segment that would carry more arrows than this is no road on screen: it gets none.
  static constexpr int kMaxArrowsPerSegment = 4096;

  OneWayArrows() = default;
  OneWayArrows(const OneWayArrows&) = delete;
  OneWayArrows& operator=(const OneWayArrows&) = delete;

  // Empties the list and places the arrows of the road tiles' records of `roadCodes` that
  // meet the view's first area, sized by the arrow style's icon (its size at the style's
  // display density `iconDensity`). The tiles are locked one after the other.
  void place(const std::vector<std::shared_ptr<RoadRenderTile>>& tiles,
             const std::vector<int32_t>& roadCodes, const VXViewState& view,
             const VXStyle& arrowStyle, const VXStyle* secondStyle, int32_t iconDensity,
             bool tileMode);
  // The items that draw a queue's arrow vertices: the arrow style's to the back list and the
  // second style's, when given, to the front list over it. Nothing for a queue without vertices.
  static void addArrowItems(const VXStyle& arrowStyle, const VXStyle* secondStyle,
                            RenderQueue& queue);
  // Draws the list's arrows with the view; answers the elements drawn.
  int draw(const VXViewState& view, bool view3D);
  // Draws a tile's arrow queue of a level (0 plain, 1 lower, 2 upper roads) and code, placed
  // at the tile's origin; answers the elements drawn.
  static int drawTileArrows(RoadRenderTile& tile, int level, uint16_t code, const VXViewState& view,
                            bool view3D);
  void clear();

  // The list: one queue per tile that received arrows, with that tile's origin.
  const std::vector<std::unique_ptr<RenderQueue>>& nodes() const { return nodes_; }
  const std::vector<vec2<int32_t>>& origins() const { return origins_; }
  // Arrows of the last placement, in the tiles or the list.
  std::size_t placedArrows() const { return placedArrows_; }

 private:
  // Places the arrows of one record into `target`; answers how many.
  std::size_t placeAlong(const std::vector<vec2<int32_t>>& points, vec2<int32_t> origin,
                         vec2<float> offset, float length, float width, float spacing,
                         RenderQueue& target);

  std::vector<std::unique_ptr<RenderQueue>> nodes_;
  std::vector<vec2<int32_t>> origins_;
  LabelRTree collisions_;
  std::vector<vec2<int32_t>> relativePoints_;
  std::size_t placedArrows_ = 0;
};
