#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/pipeline/ItemBox.h"
#include "shared/vxcc/items/pipeline/KdTree.h"
#include "shared/vxcc/style/VXFeatureProperties.h"

class RenderQueue;
struct VXViewState;

// How one range of a render queue's arrays is drawn: primitive, attribute layout, colour,
// texture, width, and the per-zoom properties its screen widths and colours follow each
// frame. Long items carry a part index so that close views draw only the parts near them.
// Built on a builder thread, drawn on the GL thread after its queue's commit; draws change
// the per-frame fields without a lock.
class PipelineItem {
 public:
  // Views below this zoom draw items whole.
  static constexpr float kCulledDrawMinZoom = 14.0f;
  static constexpr int32_t kPartIndexMinElements = 20;
  // Parts that start at most this many elements after an open range join its draw call.
  static constexpr int32_t kMergeGap = 50;

  PipelineItem(GLenum primitive, uint32_t dimension);
  virtual ~PipelineItem() = default;
  PipelineItem& operator=(const PipelineItem&) = delete;

  // Draws the whole item; a null colour means drawColour.
  virtual void draw(const VXViewState& view, const GLColor* colour);
  // Draws the parts that meet the view's box; answers the elements drawn.
  int drawVisibleParts(const VXViewState& view, const GLColor* colour);
  // Attribute pointers, width and colour before a draw; a null colour means drawColour.
  void setupDraw(bool view3D, float scale, const GLColor* colour);
  // The frame's widths and colours from the feature properties at `scale`.
  void computeScreenGeometry(bool view3D, float scale, float& width, float& outlineWidth,
                             GLColor& outlineColour);
  // Whether the item may show in `box`.
  bool intersects(const ItemBox& box) const;

  // Builds the part index over the queue's segments when the item is long enough; the
  // queue calls it when the item is added.
  void buildPartIndex(const RenderQueue& queue);
  // Bytes of the cached parts and the index, over the fixed size the queue counts.
  std::size_t indexBytes() const;

  const std::vector<PartInItem>& visibleParts() const { return *visibleParts_; }
  const ItemBox& queryBox() const { return queryBox_; }
  const KdTree& partIndex() const { return *partIndex_; }

  GLColor colour = GLColor::predefined(2);
  GLColor drawColour;
  std::shared_ptr<const VXFeatureZoomTable> featureProperties;
  int32_t stride = 0;
  uint32_t positionOffset = 0;
  uint32_t texCoordOffset = 0;
  uint32_t indexOffset = 0;
  uint32_t colourOffset = 0;
  uint32_t iconId = 0;
  GLuint texture = 0;
  GLenum textureFormat = GL_RGBA;
  float lineWidth = 0.0f;
  GLenum primitive;
  int32_t firstVertex = 0;
  int32_t count = 0;
  uint32_t dimension;
  ItemBox bounds;
  // Which visible area of the view culls the item: -1 the first, k >= 0 the area 6 + k.
  int32_t viewBoxIndex = -1;
  float fade = 1.0f;
  bool flat = false;
  bool indexed = false;
  bool textured = false;
  bool ownCulling = false;
  bool hasPartIndex = false;
  // Of a polyline drawn in traffic runs: the first point of the item's run and the run's
  // traffic tag.
  int32_t firstPointIndex = 0;
  int32_t tag = -1;

 protected:
  // Derived items copy themselves member-wise; the copy shares the part index.
  PipelineItem(const PipelineItem&) = default;

  using Ranges = std::vector<std::pair<int32_t, int32_t>>;
  // The (first, count) ranges of the indexed parts that meet `viewBox`, nearby parts merged;
  // refreshes the cached parts when the view left or shrank well inside their query box.
  void visibleRanges(const ItemBox& viewBox, Ranges& out);
  // The view's visible area of that number, clamped to the areas there are.
  static ItemBox viewArea(const VXViewState& view, int32_t area);
  // Draws elements [first, first + count) with the item's primitive.
  void drawRange(int32_t first, int32_t rangeCount) const;
  void finishDraw() const;

 private:
  std::shared_ptr<KdTree> partIndex_ = std::make_shared<KdTree>();
  std::shared_ptr<std::vector<PartInItem>> visibleParts_ =
      std::make_shared<std::vector<PartInItem>>();
  ItemBox queryBox_;
  ItemBox visibleUnion_;
};
