#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/pipeline/ItemBox.h"
#include "shared/vxcc/style/VXFeatureProperties.h"

class PipelineItem;
struct VXStyle;
struct VXViewState;

// The drawable geometry of one style layer of a render tile or overlay: one vertex array
// and one 16-bit index array, uploaded into one GL buffer each, and the items that say how
// to draw ranges of them. Builders fill the arrays and the pending item lists under the
// owner's lock; the GL thread commits (upload and swap) and draws. A coarse cell mask and
// its boxes let a pass skip a queue outside the view.
class RenderQueue {
 public:
  static constexpr uint32_t kDefaultGridSize = 10;
  // Bytes the queue itself and each item slot count for in memoryUsage.
  static constexpr std::size_t kQueueBytes = 400;
  static constexpr std::size_t kItemSlotBytes = 220;

  RenderQueue() = default;
  // Hands the GL buffers over for deletion on the GL thread.
  ~RenderQueue();
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  // Adds to the pending front (front) or back list, building the item's part index.
  void addPipelineItem(std::shared_ptr<PipelineItem> item, bool front);
  // GL thread: uploads the arrays and puts the pending items in effect. An empty rebuild
  // also takes effect, so nothing stale stays drawn; the GL buffers stay for reuse.
  void commit(bool retain);
  // Creates the GL buffers when missing and fills them; buffers only grow.
  void upload(const std::vector<float>& vertexData, const std::vector<uint16_t>& indexData,
              bool keepBound);
  int bindBuffers() const;
  // Empties the queue for a rebuild; the items in effect stay drawn until the next commit.
  void clear();
  // Any thread: hands the GL buffers to the engine's deletion list and drops the items in
  // effect.
  void releaseGLBuffers();
  void buildCellMask();
  void buildVisibleBoxes();
  std::size_t memoryUsage() const;
  // Whether a pass draws the queue in `view`: a busy box list skips it for the frame.
  bool meetsViewBox(const ItemBox& view);
  // GL thread: draws the queue placed at a Mercator origin.
  void draw(const VXViewState& view, bool view3D, double originX, double originY, bool bind,
            const GLColor* colour, bool drawBack, bool drawFront);

  // Grows the bounds by a point; builders call it while they add vertices.
  void addBoundsPoint(int32_t x, int32_t y);
  // Appends a built run's record and grows the bounds by its box.
  void addSegment(const PartRange& segment);
  // A record's box in Mercator: its vertex box moved by the origin.
  ItemBox absoluteBox(const PartRange& segment) const;
  bool hasItemsInEffect() const { return !backItems.empty() || !frontItems.empty(); }

  uint8_t dirty = 0;
  std::mutex boxLock;
  std::mutex builderLock;
  int32_t styleZoom = -1;
  float density = 1.0f;
  int32_t minZoom = -1;
  uint8_t detailed = 0;
  uint8_t view3D = 0;
  float buildScale = 0.0f;
  float buildValue = -1.0f;
  // The per-zoom line widths of the code (zooms 0 to 18).
  std::vector<float> styleRecords;
  uint8_t builderFlag = 0;
  std::vector<float> vertices;
  std::vector<uint32_t> builderWords;
  std::vector<uint16_t> indices;
  std::vector<float> retainedVertices;
  std::vector<uint16_t> retainedIndices;
  std::vector<uint32_t> extra;
  // One record per built point run; their boxes are in vertex units, `origin` away from
  // Mercator.
  std::vector<PartRange> segments;
  vec2<int32_t> origin{0, 0};
  std::vector<bool> cellMask;
  uint32_t gridSize = kDefaultGridSize;
  std::vector<std::shared_ptr<PipelineItem>> pendingBackItems;
  std::vector<std::shared_ptr<PipelineItem>> pendingFrontItems;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  uint32_t vertexBufferSize = 0;
  uint32_t indexBufferSize = 0;
  // The tile builders' own fields.
  int32_t zoomRangeMin = 0;
  int32_t zoomRangeMax = 0;
  uint8_t variant = 0;
  std::shared_ptr<const VXFeatureZoomTable> featureProperties;
  uint32_t zoomBits = 0;
  uint8_t built = 0;
  uint8_t holdsGeometry = 0;
  // Cleared by every commit and by releaseGLBuffers.
  uint8_t rebuildRequested = 0;
  std::vector<float> segmentArray;
  std::vector<std::shared_ptr<PipelineItem>> backItems;
  std::vector<std::shared_ptr<PipelineItem>> frontItems;
  ItemBox bounds;
  std::vector<ItemBox> visibleBoxes;  // under boxLock
  int32_t builderKey = -1;
  GLenum bufferUsage = GL_STATIC_DRAW;
  // The items were built in traffic runs, ordered by traffic level.
  uint8_t trafficSplit = 0;
};
