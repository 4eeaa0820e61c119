// Shape tile bodies from outside through the decoder, then the shape render tile's build with
// the day style at zooms 12 and 16: no sanitizer report, and every queue's items stay
// inside the vertices built.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Aborts instead of returning, so the fuzzer records the input as a crash after the broken
// property is printed to stderr.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "shape build property broken: %s\n", what);
  std::abort();
}

// Loads the day style once, on the first input, through the initializer of a function-local
// static, and hands the same slot to every later input; the result of load is not checked.
StyleCollectionSlot& dayStyle() {
  static StyleCollection style;
  static StyleCollectionSlot slot;
  static const bool loaded = [] {
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    style.load();
    slot.store(&style);
    return true;
  }();
  (void)loaded;
  return slot;
}

void checkQueues(const ShapeRenderTile& tile) {
  for (const auto& [code, queue] : tile.areaQueues.queues()) {
    const std::size_t floats = queue->vertices.size();
    for (const auto* items : {&queue->pendingBackItems, &queue->pendingFrontItems}) {
      for (const auto& item : *items) {
        if (item->firstVertex < 0 || item->count < 0) {
          fail("an item with a negative range");
        }
        // Only non-indexed, unstrided items with a positive dimension are range-checked. Such an
        // item needs (firstVertex + count) * dimension floats; for example, first vertex 4, count
        // 3 and dimension 2 need 14 floats.
        if (!item->indexed && item->dimension > 0 && item->stride == 0 &&
            static_cast<std::size_t>(item->firstVertex + item->count) * item->dimension > floats) {
          fail("an item past the vertices built");
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  MemoryStream stream(bytes.data(), bytes.size());
  auto tile = std::make_shared<ShapeTile>();
  // Inputs the decoder rejects are never built.
  if (!tile->decode(stream, 5)) {
    return 0;
  }
  // The builder gets no map access, so only the decoded tile and the style feed the build; each
  // zoom uses a fresh render tile at density 2.
  TileRenderBuilder builder(&dayStyle(), nullptr);
  for (const float zoom : {12.0f, 16.0f}) {
    ShapeRenderTile renderTile;
    VXViewState view;
    view.zoom = zoom;
    view.density = 2.0f;
    renderTile.build(tile, builder, view);
    checkQueues(renderTile);
  }
  return 0;
}
