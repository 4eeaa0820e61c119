// Index tree queries over a synthetic tree of 100,000 items, at the view sizes of zooms
// 10, 14 and 17.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/TileIndexTree.h"

namespace {

// Builds the tree once from 100,000 synthetic items by writing its bytes to a temporary file,
// loading it with loadFromFile and deleting the file. Later calls return the same tree.
const TileIndexTree& syntheticTree() {
  static TileIndexTree tree;
  static bool loaded = false;
  if (!loaded) {
    const std::string bytes = mapc::writeTileIndexTree(syntheticTreeItems(100000, 5));
    const std::string path = "/tmp/ypk-bench-tree";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    tree.loadFromFile(path);
    std::remove(path.c_str());
    loaded = true;
  }
  return tree;
}

void BM_TreeQuery(benchmark::State& state) {
  const TileIndexTree& tree = syntheticTree();
  const int zoom = static_cast<int>(state.range(0));
  // A 1,024-pixel view of 256-pixel tiles: 4 tiles of 2^(25 - zoom) units.
  const int32_t side = 4 << (25 - zoom);
  // A fixed seed gives the same 256 boxes in every run and at every zoom, so only their side
  // changes.
  std::mt19937 random(9);
  // The lower corners fall in 8,000,000 to 8,000,000 + 4,194,304 inclusive on both axes.
  std::uniform_int_distribution<int32_t> position(8000000, 8000000 + (1 << 22));
  std::vector<TileBox> boxes;
  for (int i = 0; i < 256; ++i) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    boxes.push_back({x, y, x + side, y + side});
  }
  std::vector<uint32_t> ids;
  // The reserve is made before the count is taken, so growth of ids during the loop is the only
  // vector allocation that could add to the count.
  ids.reserve(200000);
  size_t next = 0;
  size_t found = 0;
  const size_t allocationsBefore = allocationCount();
  for (auto _ : state) {
    ids.clear();
    // The boxes are used in a cycle, so box 0 comes back after 256 queries.
    tree.query(boxes[next++ % boxes.size()], 1, zoom, ids);
    found += ids.size();
  }
  // The number of allocations made during the loop, divided by the iteration count.
  state.counters["allocations/query"] = static_cast<double>(allocationCount() - allocationsBefore) /
                                        static_cast<double>(state.iterations());
  state.counters["ids/query"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TreeQuery)->Arg(10)->Arg(14)->Arg(17)->Unit(benchmark::kMicrosecond);

}  // namespace
