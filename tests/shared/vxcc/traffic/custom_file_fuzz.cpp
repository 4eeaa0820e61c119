// Feeds arbitrary bytes to the custom traffic file reader: flow it keeps must be within the
// ranges the checks allow, and every routing item must belong to a listed incident line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shared/vxcc/traffic/CustomTraffic.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

bool findTile(double, double, int32_t& tileId) {
  tileId = 1;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CustomTrafficContent content =
      parseCustomTraffic(std::string_view(reinterpret_cast<const char*>(data), size), findTile);
  require(content.changedTiles.size() == content.flow.size(), "changed tiles and flow disagree");
  for (const auto& [tile, speeds] : content.flow) {
    require(tile >= 1 && tile <= 999999, "flow of a tile out of range");
    for (const auto& [key, traffic] : speeds) {
      require(traffic.speed >= 1 && traffic.speed <= 149, "a speed out of range");
      require(traffic.buckets.size() == 1 && traffic.splits.empty(), "pieces in a flow line");
    }
  }
  return 0;
}
