#include "shared/vxcc/render/frame/OneWayArrows.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "shared/vxcc/base/geometry/SymbolPlacement.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/pipeline/TextureRectItem.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileQueueDraw.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Six strip vertices of four floats per arrow.
constexpr std::size_t kFloatsPerArrow = 24;
constexpr int kLevelCount = 3;

// An emptied queue still shows what it drew until its next commit: marked dirty, the next
// commit puts the empty state in effect and keeps the GL buffers for the next placement.
void emptyQueue(RenderQueue& queue) {
  queue.clear();
  queue.dirty = 1;
}

std::shared_ptr<PipelineItem> arrowItem(const VXStyle& style, std::size_t vertexBytes) {
  auto item = std::make_shared<TextureRectItem>(GL_TRIANGLE_STRIP, 2);
  item->colour = style.point.fillColor.value;
  item->drawColour = item->colour;
  item->textured = true;
  item->stride = OneWayArrows::kVertexStride;
  item->texCoordOffset = OneWayArrows::kTexCoordOffset;
  if (const IconStyle* icon = style.point.iconTexture.get()) {
    item->iconId = icon->id;
    item->texture = icon->texture.name;
    item->textureFormat = icon->texture.format;
    item->textureRect = icon->textureCoordinates;
  }
  item->firstVertex = 0;
  // A partial vertex at the end is left out.
  item->count = static_cast<int32_t>(
      std::min<std::size_t>(vertexBytes / static_cast<std::size_t>(item->stride), INT32_MAX));
  return item;
}

}  // namespace

void OneWayArrows::clear() {
  nodes_.clear();
  origins_.clear();
  placedArrows_ = 0;
}

void OneWayArrows::place(const std::vector<std::shared_ptr<RoadRenderTile>>& tiles,
                         const std::vector<int32_t>& roadCodes, const VXViewState& view,
                         const VXStyle& arrowStyle, const VXStyle* secondStyle, int32_t iconDensity,
                         bool tileMode) {
  clear();
  const IconStyle* icon = arrowStyle.point.iconTexture.get();
  const float unit = view.density * view.scale;
  const float length =
      icon != nullptr ? static_cast<float>(icon->widthFor(iconDensity)) / unit : 0.0f;
  const float width =
      icon != nullptr ? static_cast<float>(icon->heightFor(iconDensity)) / unit : 0.0f;
  const float spacing = kSpacing / view.scale;
  // An icon without a size places nothing (a zero-sized one would be placed everywhere).
  const bool sized = std::isfinite(length) && std::isfinite(width) && length > 0.0f &&
                     width > 0.0f && std::isfinite(spacing);
  const MercatorBox& area = view.visibleAreas[0];
  const ItemBox viewBox(area.minX, area.minY, area.maxX, area.maxY);
  LabelRTree::clear(&collisions_);
  for (const auto& tile : tiles) {
    if (tile == nullptr) {
      continue;
    }
    std::lock_guard guard(tile->tileLock);
    for (LayerQueueMap& level : tile->arrowQueues) {
      for (const auto& entry : level.queues()) {
        emptyQueue(*entry.second);
      }
    }
    const vec2<int32_t> origin{tile->originX, tile->originY};
    // Offsets from the view centre keep the collision boxes of all tiles in one frame of
    // float precision.
    const vec2<float> offset{static_cast<float>(origin.x + 0.5 - view.centerX),
                             static_cast<float>(origin.y + 0.5 - view.centerY)};
    std::unique_ptr<RenderQueue> node = tileMode ? nullptr : std::make_unique<RenderQueue>();
    for (const int32_t listed : roadCodes) {
      if (listed == kRoadCodeWithoutArrows || listed < 0 || listed > UINT16_MAX) {
        continue;
      }
      const auto code = static_cast<uint16_t>(listed);
      const auto records = tile->arrowRecordLists.find(code);
      if (records == tile->arrowRecordLists.end()) {
        continue;
      }
      for (const OneWayArrowRecord& record : records->second) {
        if (!sized || record.points.empty() || !record.box.valid() ||
            !record.box.overlaps(viewBox)) {
          continue;
        }
        const int level = std::clamp<int32_t>(record.level, 0, kLevelCount - 1);
        RenderQueue& target =
            tileMode ? tile->arrowQueues[static_cast<std::size_t>(level)].findOrInsert(code)
                     : *node;
        placedArrows_ += placeAlong(record.points, origin, offset, length, width, spacing, target);
      }
      if (tileMode) {
        for (LayerQueueMap& level : tile->arrowQueues) {
          if (RenderQueue* queue = level.find(code); queue != nullptr && !queue->vertices.empty()) {
            addArrowItems(arrowStyle, secondStyle, *queue);
          }
        }
      }
    }
    if (node != nullptr && !node->vertices.empty()) {
      addArrowItems(arrowStyle, secondStyle, *node);
      nodes_.push_back(std::move(node));
      origins_.push_back(origin);
    }
  }
  LabelRTree::clear(&collisions_);
}

std::size_t OneWayArrows::placeAlong(const std::vector<vec2<int32_t>>& points, vec2<int32_t> origin,
                                     vec2<float> offset, float length, float width, float spacing,
                                     RenderQueue& target) {
  // The records hold Mercator points; the queues hold them relative to the tile's origin.
  relativePoints_.clear();
  for (const vec2<int32_t>& point : points) {
    relativePoints_.emplace_back(saturatingTruncate(static_cast<double>(point.x) - origin.x),
                                 saturatingTruncate(static_cast<double>(point.y) - origin.y));
  }
  const std::size_t before = target.vertices.size();
  // Arrows never span a vertex, so the polyline is placed in runs that leave out any segment
  // too long for a road on screen: damaged points must not cost millions of collision tests.
  const double longest = static_cast<double>(kMaxArrowsPerSegment) * (length + spacing);
  std::size_t runStart = 0;
  const auto placeRun = [&](std::size_t end) {
    if (end > runStart + 1) {
      placeSymbolsAlongPolyline(relativePoints_.data() + runStart,
                                static_cast<int>(std::min<std::size_t>(end - runStart, INT32_MAX)),
                                target.vertices, target.vertices, length, width, spacing, offset,
                                &collisions_);
    }
  };
  for (std::size_t i = 1; i < relativePoints_.size(); ++i) {
    const double dx = static_cast<double>(relativePoints_[i].x) - relativePoints_[i - 1].x;
    const double dy = static_cast<double>(relativePoints_[i].y) - relativePoints_[i - 1].y;
    if (std::hypot(dx, dy) > longest) {
      placeRun(i);
      runStart = i;
    }
  }
  placeRun(relativePoints_.size());
  return (target.vertices.size() - before) / kFloatsPerArrow;
}

void OneWayArrows::addArrowItems(const VXStyle& arrowStyle, const VXStyle* secondStyle,
                                 RenderQueue& queue) {
  if (queue.vertices.empty()) {
    return;
  }
  const std::size_t vertexBytes = queue.vertices.size() * sizeof(float);
  queue.addPipelineItem(arrowItem(arrowStyle, vertexBytes), false);
  if (secondStyle != nullptr) {
    queue.addPipelineItem(arrowItem(*secondStyle, vertexBytes), true);
  }
  queue.dirty = 1;
}

int OneWayArrows::draw(const VXViewState& view, bool view3D) {
  if (origins_.empty()) {
    return 0;
  }
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(view3D);
  matrices.scaleUniform(view.scale * view.density);
  int drawn = 0;
  for (std::size_t index = 0; index < nodes_.size() && index < origins_.size(); ++index) {
    RenderQueue& queue = *nodes_[index];
    if (!queue.hasItemsInEffect() && queue.vertexBuffer == 0 && queue.dirty == 0) {
      continue;
    }
    matrices.push();
    matrices.translate(static_cast<float>(origins_[index].x - view.centerX),
                       static_cast<float>(origins_[index].y - view.centerY), 0.0f);
    queue.commit(false);
    glBindBuffer(GL_ARRAY_BUFFER, queue.vertexBuffer);
    // Back items first: the second style lies over the arrows.
    for (const auto* list : {&queue.backItems, &queue.frontItems}) {
      for (const auto& item : *list) {
        item->flat = !view3D;
        item->draw(view, nullptr);
        drawn += item->count;
      }
    }
    matrices.pop();
  }
  matrices.pop();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return drawn;
}

int OneWayArrows::drawTileArrows(RoadRenderTile& tile, int level, uint16_t code,
                                 const VXViewState& view, bool view3D) {
  if (level < 0 || level >= kLevelCount) {
    return 0;
  }
  // Placements and builds write the maps and the origin under the tile's lock, and memory
  // counts read the arrays and lists the draw's commit swaps: it is held through the draw.
  std::lock_guard guard(tile.tileLock);
  RenderQueue* queue = tile.arrowQueues[static_cast<std::size_t>(level)].find(code);
  return queue != nullptr ? drawTileQueue(*queue, kTileAllItems, tile.originX, tile.originY, view,
                                          view3D, nullptr, false)
                          : 0;
}
