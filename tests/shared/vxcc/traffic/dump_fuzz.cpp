// Feeds arbitrary bytes to the traffic dump reader: the flow tiles it builds must keep their
// split points within their entries, and no section may hold more than the lines it came from.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shared/vxcc/traffic/TrafficDump.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  std::vector<uint8_t> bytes(data, data + size);
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  if (file == nullptr) {
    return 0;
  }
  const TrafficDumpContent content = readTrafficDump(file);
  std::fclose(file);
  std::size_t lines = 1;
  for (const uint8_t byte : bytes) {
    lines += byte == '\n' ? 1 : 0;
  }
  require(content.flowTiles.size() <= lines, "more flow tiles than lines");
  for (const auto& tile : content.flowTiles) {
    require(static_cast<std::size_t>(tile->entryCount()) <= lines, "more entries than lines");
    int32_t splits = 0;
    for (const SegmentSpeedEntry& entry : tile->entries()) {
      splits += entry.splitCount;
    }
    require(splits == tile->splitPointCount(), "split points outside their entries");
  }
  return 0;
}
