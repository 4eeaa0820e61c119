// Index tree queries over a synthetic tree of 100,000 items and over the compiled Monaco
// "roads", "shapes" and "pois" trees, at the view sizes of zooms 10, 14 and 17.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/data/MonacoData.h"
#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/access/TileIndexTree.h"

namespace {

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

// A 1,024-pixel view of 256-pixel tiles: 4 tiles of 2^(25 - zoom) units, at 256 seeded
// places whose minimum corners lie in the span.
std::vector<TileBox> viewBoxes(int zoom, const TileBox& span) {
  const int32_t side = 4 << (25 - zoom);
  std::mt19937 random(9);
  std::uniform_int_distribution<int32_t> x(span.x0, std::max(span.x0, span.x1));
  std::uniform_int_distribution<int32_t> y(span.y0, std::max(span.y0, span.y1));
  std::vector<TileBox> boxes;
  for (int i = 0; i < 256; ++i) {
    const int32_t x0 = x(random);
    const int32_t y0 = y(random);
    boxes.push_back({x0, y0, x0 + side, y0 + side});
  }
  return boxes;
}

// Queries levels 1 to the zoom; allocations beyond the reserved result are counted.
void runTreeQueries(benchmark::State& state, const TileIndexTree& tree, int zoom,
                    const std::vector<TileBox>& boxes) {
  std::vector<uint32_t> ids;
  ids.reserve(200000);
  size_t next = 0;
  size_t found = 0;
  const size_t allocationsBefore = allocationCount();
  for (auto _ : state) {
    ids.clear();
    tree.query(boxes[next++ % boxes.size()], 1, zoom, ids);
    found += ids.size();
  }
  state.counters["allocations/query"] = static_cast<double>(allocationCount() - allocationsBefore) /
                                        static_cast<double>(state.iterations());
  state.counters["ids/query"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_TreeQuery(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  const TileBox span{8000000, 8000000, 8000000 + (1 << 22), 8000000 + (1 << 22)};
  runTreeQueries(state, syntheticTree(), zoom, viewBoxes(zoom, span));
}
BENCHMARK(BM_TreeQuery)->ArgName("zoom")->Arg(10)->Arg(14)->Arg(17)->Unit(benchmark::kMicrosecond);

constexpr const char* kMonacoTrees[] = {"roads", "shapes", "pois"};

struct MonacoTree {
  TileIndexTree tree;
  TileBox span;  // the union of the item boxes
};

const MonacoTree* monacoTree(size_t index) {
  static MonacoTree trees[3];
  static bool loaded[3] = {};
  static bool tried[3] = {};
  if (!tried[index]) {
    tried[index] = true;
    const MonacoData& monaco = monacoData();
    MonacoTree& entry = trees[index];
    if (monaco.versionFolder.empty() ||
        !entry.tree.loadFromFile((monaco.versionFolder / "meta" / kMonacoTrees[index]).string()) ||
        entry.tree.isEmpty()) {
      return nullptr;
    }
    constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();
    std::vector<uint32_t> ids;
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    entry.tree.queryWithBoxes({kLow, kLow, kHigh, kHigh}, 31, ids, boxes, levels);
    entry.span = {kHigh, kHigh, kLow, kLow};
    for (const TileBox& box : boxes) {
      entry.span = {std::min(entry.span.x0, box.x0), std::min(entry.span.y0, box.y0),
                    std::max(entry.span.x1, box.x1), std::max(entry.span.y1, box.y1)};
    }
    loaded[index] = !ids.empty();
  }
  return loaded[index] ? &trees[index] : nullptr;
}

// range(0): the tree ("roads", "shapes", "pois"); range(1): the zoom. Views start inside the
// extract, so they meet what the tree holds.
void BM_MonacoTreeQuery(benchmark::State& state) {
  const auto index = static_cast<size_t>(state.range(0));
  const MonacoTree* monaco = monacoTree(index);
  if (monaco == nullptr) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  state.SetLabel(kMonacoTrees[index]);
  const int zoom = static_cast<int>(state.range(1));
  runTreeQueries(state, monaco->tree, zoom, viewBoxes(zoom, monaco->span));
}
BENCHMARK(BM_MonacoTreeQuery)
    ->ArgNames({"tree", "zoom"})
    ->ArgsProduct({{0, 1, 2}, {10, 14, 17}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
