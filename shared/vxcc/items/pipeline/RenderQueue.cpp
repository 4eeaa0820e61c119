/*
 * Handles a render queue's geometry from building to drawing. Builders append vertices, segment
 * records and pending items. commit uploads the arrays and swaps the pending item lists into
 * effect. draw sets the model-view matrix and draws the back items, then the front ones. Each
 * segment's box marks cells of a coarse grid over the queue's bounds. buildVisibleBoxes turns the
 * marked cells into the boxes that meetsViewBox tests, and those boxes are shared under boxLock.
 */
#include "shared/vxcc/items/pipeline/RenderQueue.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// A float cell size of zero (a flat queue) puts every segment into the first cell.
int32_t cellOf(int32_t offset, float cellSize, uint32_t gridSize) {
  // Maps a distance from the bounds' minimum to a cell in [0, gridSize - 1]: with cells 25 wide
  // and a grid of 10, 130 gives cell 5, and 260 gives 10, which is clamped to 9.
  const float cell = cellSize > 0.0f ? static_cast<float>(offset) / cellSize : 0.0f;
  const int32_t index = cell >= static_cast<float>(gridSize) ? static_cast<int32_t>(gridSize)
                        : cell > 0.0f                        ? static_cast<int32_t>(cell)
                                                             : 0;
  return std::clamp(index, 0, static_cast<int32_t>(gridSize) - 1);
}

void queueBufferForDeletion(GLuint& name) {
  // The name is zeroed whether or not the engine's list exists, so the next upload generates a new
  // buffer.
  if (name == 0) {
    return;
  }
  if (GLObjectList* list = VXEngineState::instance().glObjects) {
    list->queueBuffer(name);
  }
  // Without the engine's list the name dies with its context.
  name = 0;
}

template <typename T>
std::size_t capacityBytes(const std::vector<T>& values) {
  return values.capacity() * sizeof(T);
}

std::size_t itemListBytes(const std::vector<std::shared_ptr<PipelineItem>>& items) {
  // Each unused slot counts as one item slot, and each held item adds its slot and its index
  // bytes: capacity 4 holding 3 items of 100 index bytes gives 220 + 3 × 320 = 1180.
  std::size_t bytes = (items.capacity() - items.size()) * RenderQueue::kItemSlotBytes;
  for (const auto& item : items) {
    bytes += RenderQueue::kItemSlotBytes + (item != nullptr ? item->indexBytes() : 0);
  }
  return bytes;
}

}  // namespace

RenderQueue::~RenderQueue() {
  releaseGLBuffers();
}

void RenderQueue::addPipelineItem(std::shared_ptr<PipelineItem> item, bool front) {
  if (item == nullptr) {
    return;
  }
  // When the bounds are valid, the current segments are marked in the cell mask and the visible
  // boxes are dropped, so meetsViewBox accepts the queue until buildVisibleBoxes runs again.
  buildCellMask();
  item->buildPartIndex(*this);
  (front ? pendingFrontItems : pendingBackItems).push_back(std::move(item));
}

void RenderQueue::commit(bool retain) {
  if (dirty == 0) {
    return;
  }
  if (!vertices.empty()) {
    upload(vertices, indices, false);
  }
  // The emptied old lists become the new pending ones and keep their capacity.
  backItems.clear();
  frontItems.clear();
  std::swap(backItems, pendingBackItems);
  std::swap(frontItems, pendingFrontItems);
  // With retain, the built arrays become the retained ones and extra is emptied. Without it,
  // swapping with empty vectors frees the arrays' capacity as well.
  if (retain) {
    retainedVertices.clear();
    retainedIndices.clear();
    std::swap(retainedVertices, vertices);
    std::swap(retainedIndices, indices);
    extra.clear();
  } else {
    std::vector<float>().swap(vertices);
    std::vector<uint16_t>().swap(indices);
  }
  dirty = 0;
  rebuildRequested = 0;
}

void RenderQueue::upload(const std::vector<float>& vertexData,
                         const std::vector<uint16_t>& indexData, bool keepBound) {
  if (vertexBuffer == 0) {
    glGenBuffers(1, &vertexBuffer);
    vertexBufferSize = 0;
  }
  if (indexBuffer == 0) {
    glGenBuffers(1, &indexBuffer);
    indexBufferSize = 0;
  }
  const auto fill = [this](GLenum target, GLuint buffer, uint32_t& recorded, const void* data,
                           std::size_t bytes) {
    glBindBuffer(target, buffer);
    // An empty array only binds its buffer. A larger array reallocates the buffer and records the
    // new size. A smaller or equal one overwrites the start of the buffer, so the recorded size
    // never shrinks: 4000 bytes followed by 1000 bytes leaves 4000 recorded.
    if (bytes == 0) {
      return;
    }
    if (bytes > recorded) {
      glBufferData(target, static_cast<GLsizeiptr>(bytes), data, bufferUsage);
      recorded = static_cast<uint32_t>(bytes);
    } else {
      glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
  };
  fill(GL_ARRAY_BUFFER, vertexBuffer, vertexBufferSize, vertexData.data(),
       vertexData.size() * sizeof(float));
  fill(GL_ELEMENT_ARRAY_BUFFER, indexBuffer, indexBufferSize, indexData.data(),
       indexData.size() * sizeof(uint16_t));
  if (!keepBound) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
}

int RenderQueue::bindBuffers() const {
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  return 1;
}

void RenderQueue::clear() {
  // The segments, the bounds, the cell mask, the items in effect and the GL buffers are left as
  // they are.
  styleZoom = -1;
  minZoom = -1;
  buildScale = 0.0f;
  buildValue = -1.0f;
  vertices.clear();
  indices.clear();
  builderWords.clear();
  pendingBackItems.clear();
  pendingFrontItems.clear();
  builderFlag = 0;
  dirty = 0;
}

void RenderQueue::releaseGLBuffers() {
  // With the names and the items in effect gone, draw returns at once until a new commit is
  // pending.
  queueBufferForDeletion(vertexBuffer);
  vertexBufferSize = 0;
  queueBufferForDeletion(indexBuffer);
  indexBufferSize = 0;
  backItems.clear();
  frontItems.clear();
  rebuildRequested = 0;
}

void RenderQueue::buildCellMask() {
  if (!bounds.valid() || gridSize == 0) {
    return;
  }
  // Cell sides are the bounds' extent divided by gridSize, with the extent computed in 64 bits: x
  // from -100 to 900 with a grid of 10 gives cells 100 wide.
  const float cellHeight =
      static_cast<float>(static_cast<int64_t>(bounds.maximum.y) - bounds.minimum.y) /
      static_cast<float>(gridSize);
  const float cellWidth =
      static_cast<float>(static_cast<int64_t>(bounds.maximum.x) - bounds.minimum.x) /
      static_cast<float>(gridSize);
  // The mask is created only once and never reset here, so cells marked for earlier segments stay
  // marked.
  if (cellMask.empty()) {
    cellMask.assign(static_cast<std::size_t>(gridSize) * gridSize, false);
  }
  for (const PartRange& segment : segments) {
    if (!segment.box.valid()) {
      continue;
    }
    const ItemBox box = absoluteBox(segment);
    const auto fromMinimum = [](int32_t value, int32_t minimum) {
      return static_cast<int32_t>(
          std::clamp<int64_t>(static_cast<int64_t>(value) - minimum, 0, INT32_MAX));
    };
    const int32_t row0 = cellOf(fromMinimum(box.minimum.y, bounds.minimum.y), cellHeight, gridSize);
    const int32_t row1 = cellOf(fromMinimum(box.maximum.y, bounds.minimum.y), cellHeight, gridSize);
    const int32_t column0 =
        cellOf(fromMinimum(box.minimum.x, bounds.minimum.x), cellWidth, gridSize);
    const int32_t column1 =
        cellOf(fromMinimum(box.maximum.x, bounds.minimum.x), cellWidth, gridSize);
    for (int32_t row = row0; row <= row1; ++row) {
      for (int32_t column = column0; column <= column1; ++column) {
        cellMask[static_cast<std::size_t>(row) * gridSize + static_cast<std::size_t>(column)] = true;
      }
    }
  }
  std::lock_guard guard(boxLock);
  std::vector<ItemBox>().swap(visibleBoxes);
}

void RenderQueue::buildVisibleBoxes() {
  if (cellMask.empty() || !bounds.valid()) {
    return;
  }
  // The box sides are truncated integers: an extent of 1005 over a grid of 10 gives boxes 100
  // wide, so the last column ends 1000 past the minimum.
  const int64_t width = (static_cast<int64_t>(bounds.maximum.x) - bounds.minimum.x) / gridSize;
  const int64_t height = (static_cast<int64_t>(bounds.maximum.y) - bounds.minimum.y) / gridSize;
  std::vector<ItemBox> boxes;
  for (uint32_t row = 0; row < gridSize; ++row) {
    for (uint32_t column = 0; column < gridSize; ++column) {
      if (!cellMask[static_cast<std::size_t>(row) * gridSize + column]) {
        continue;
      }
      boxes.emplace_back(static_cast<int32_t>(bounds.minimum.x + width * column),
                         static_cast<int32_t>(bounds.minimum.y + height * row),
                         static_cast<int32_t>(bounds.minimum.x + width * (column + 1)),
                         static_cast<int32_t>(bounds.minimum.y + height * (row + 1)));
    }
  }
  std::lock_guard guard(boxLock);
  visibleBoxes = std::move(boxes);
}

bool RenderQueue::meetsViewBox(const ItemBox& view) {
  std::unique_lock guard(boxLock, std::try_to_lock);
  if (!guard.owns_lock()) {
    return false;
  }
  // No boxes means that none have been built since the mask last changed, and the queue then
  // counts as visible.
  if (visibleBoxes.empty()) {
    return true;
  }
  return std::any_of(visibleBoxes.begin(), visibleBoxes.end(),
                     [&view](const ItemBox& box) { return box.overlaps(view); });
}

std::size_t RenderQueue::memoryUsage() const {
  // Arrays count at their capacity, not their size. The cell mask counts as bits in 32-bit words:
  // 100 cells give (100 + 31) / 32 × 4 = 16 bytes. GL buffers count at their recorded sizes, and
  // only while they exist.
  std::size_t bytes = kQueueBytes + capacityBytes(vertices) + capacityBytes(indices) +
                      capacityBytes(extra) + capacityBytes(segments) +
                      (cellMask.capacity() + 31) / 32 * 4;
  if (vertexBuffer != 0) {
    bytes += vertexBufferSize;
  }
  if (indexBuffer != 0) {
    bytes += indexBufferSize;
  }
  return bytes + itemListBytes(pendingBackItems) + itemListBytes(pendingFrontItems) +
         itemListBytes(backItems) + itemListBytes(frontItems);
}

void RenderQueue::draw(const VXViewState& view, bool view3D, double originX, double originY,
                       bool bind, const GLColor* colour, bool drawBack, bool drawFront) {
  // A minZoom of -1 lets any non-negative view zoom pass.
  if ((!hasItemsInEffect() && vertexBuffer == 0 && dirty == 0) ||
      view.zoom < static_cast<float>(minZoom)) {
    return;
  }
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  // The model-view matrix is scaled by density times the view scale and moved by the origin's
  // offset from the view centre, then popped after the items are drawn.
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(view3D);
  matrices.scaleUniform(view.density * view.scale);
  matrices.translate(static_cast<float>(originX - view.centerX),
                     static_cast<float>(originY - view.centerY), 0.0f);
  // A pending commit is done here without retain, so items built since the last frame are drawn in
  // this same call and the built arrays are freed after upload.
  commit(false);
  if (bind) {
    bindBuffers();
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  if (drawBack) {
    for (const auto& item : backItems) {
      item->draw(view, colour);
    }
  }
  if (drawFront) {
    for (const auto& item : frontItems) {
      item->draw(view, colour);
    }
  }
  matrices.pop();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void RenderQueue::addBoundsPoint(int32_t x, int32_t y) {
  bounds.add(vec2<int32_t>(x, y));
}

ItemBox RenderQueue::absoluteBox(const PartRange& segment) const {
  if (!segment.box.valid()) {
    return {};
  }
  // The origin is added in 64 bits and the result is clamped to the int32 range, so a box near the
  // limits saturates instead of wrapping.
  const auto moved = [](int32_t value, int32_t by) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(value) + by, INT32_MIN, INT32_MAX));
  };
  return ItemBox(moved(segment.box.minimum.x, origin.x), moved(segment.box.minimum.y, origin.y),
                 moved(segment.box.maximum.x, origin.x), moved(segment.box.maximum.y, origin.y));
}

void RenderQueue::addSegment(const PartRange& segment) {
  segments.push_back(segment);
  bounds.add(absoluteBox(segment));
}
