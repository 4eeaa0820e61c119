// Road tile bodies from outside, decoded and bound, then built into road render tiles with
// the day style at zooms 12 and 16 with every road option on. Every queue's runs must lie
// within its vertices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Number of 8-byte attribute records; the table handed to the build and to bindAttributes has this
// many entries.
constexpr std::size_t kAttributeCount = 4096;

// Attributes that set every flag the road build reads, over the day style's road codes.
std::vector<uint8_t> makeAttributes(const StyleContent& content) {
  // Codes the day style lists at zoom 16. The fallback 9 keeps the modulo below from dividing by
  // zero when that list is empty.
  std::vector<int32_t> codes = content.roadCodes[16];
  if (codes.empty()) {
    codes.push_back(9);
  }
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < kAttributeCount; ++i) {
    uint16_t flags = 0;
    // Each flag bit is set at its own stride, so records mix different combinations; for example,
    // index 0 gets all four bits and index 3 only 0x1.
    flags |= i % 3 == 0 ? 0x1 : 0;
    flags |= i % 7 == 0 ? 0x10 : 0;
    flags |= i % 11 == 0 ? 0x20 : 0;
    flags |= i % 5 == 0 ? 0x1000 : 0;
    // i * 37 masked to its upper five bits, so the fourth byte varies from record to record.
    const auto flagByte = static_cast<uint8_t>((i * 37) & 0xF8);
    // The code is masked to 9 bits and written little-endian into bytes 4 and 5, after the 16-bit
    // flags in bytes 0 and 1.
    const auto code = static_cast<uint16_t>(codes[i % codes.size()] & 0x1FF);
    const uint8_t record[8] = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), 0,
                               flagByte, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                               0, 0};
    bytes.insert(bytes.end(), record, record + 8);
  }
  return bytes;
}

// Built once per process by fixture() and shared by every input: the style, its slot, the
// configured builder and the attribute table.
struct Fixture {
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  std::unique_ptr<TileRenderBuilder> builder;
  std::vector<uint8_t> attributes;

  Fixture() {
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    if (!style.load()) {
      // Without a loaded style no input could be built, so the run stops here.
      std::abort();
    }
    slot.store(&style);
    attributes = makeAttributes(*style.snapshot());
    builder = std::make_unique<TileRenderBuilder>(&slot, nullptr);
    builder->oneWays = true;
    builder->streetSigns = true;
    builder->bicycleLanes = true;
    builder->overlayEnabled = true;
    // Whatever the version slot, this returns a table over the fixture's vector, at 8 bytes per
    // record.
    builder->roadData.attributes = [this](std::size_t) {
      return RoadAttributeTable{attributes.data(), attributes.size() / 8};
    };
    // Names of every length, references with and without several numbers; a few buckets
    // are missing.
    builder->roadData.readText = [](std::size_t, uint32_t id, std::string& text, bool& missing) {
      // Ids divisible by 97 are reported missing, and the remaining multiples of 5 fail without
      // being missing. Any other id gets id % 1500 copies of one letter; for example, id 14 gives
      // 14 'O's followed by ";B7".
      missing = id % 97 == 0;
      if (missing || id % 5 == 0) {
        return false;
      }
      text.assign(id % 1500, static_cast<char>('A' + id % 26));
      if (id % 7 == 0) {
        text += ";B7";
      }
      return true;
    };
  }
};

// A function-local static: it is constructed on the first input and reused for every later one.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void checkQueues(const LayerQueueMap& map) {
  for (const auto& [code, queue] : map.queues()) {
    const std::size_t floats = queue->vertices.size();
    for (const PartRange& segment : queue->segments) {
      // The run's end in floats is its byte base divided by 4, plus (first vertex + count) times
      // floats per vertex, computed in 64 bits. For example, base 16, first 2, count 3 and 4
      // floats per vertex give 4 + 20 = 24.
      const uint64_t end = uint64_t{segment.vertexBytesBase} / sizeof(float) +
                           (uint64_t{segment.firstVertex} + segment.vertexCount) * segment.floatsPerVertex;
      // Aborting makes the fuzzer keep this input as a crash.
      if (end > floats) {
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = fixture();
  std::vector<uint8_t> bytes(data, data + size);
  MemoryStream stream(bytes.data(), bytes.size());
  auto tile = std::make_shared<RoadTile>();
  // Inputs that fail to decode or to bind end here; only tiles that pass both are built.
  if (!tile->decode(stream, 7, RoadTileDecodeOptions::kElementBoxes) ||
      !tile->bindAttributes({f.attributes.data(), f.attributes.size() / 8})) {
    return 0;
  }
  // Each zoom gets a fresh render tile and view, so both builds start from empty queues.
  for (const float zoom : {12.0f, 16.0f}) {
    RoadRenderTile render;
    VXViewState view;
    view.zoom = zoom;
    view.density = 1.0f;
    render.build(0, tile, *f.builder, view);
    for (const LayerQueueMap* map : {&render.lineQueues, &render.upperQueues, &render.lowerQueues,
                                     &render.overlayQueues, &render.bikeLaneQueues}) {
      checkQueues(*map);
    }
  }
  return 0;
}
