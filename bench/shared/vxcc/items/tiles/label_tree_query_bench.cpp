#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "shared/vxcc/items/tiles/POILabelTree.h"

// The place labels of a query rectangle out of one category's tree of 1,000 labels spread
// over a tile of 65,536 units: a rectangle of a tenth of the tile's side, one of a third, and
// one that misses the tile.
namespace {

constexpr int kLabels = 1000;
constexpr int32_t kTileSide = 65536;

const POILabelTree& labelTree() {
  static const POILabelTree tree = [] {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coordinate(0.0, kTileSide);
    POILabelTree::Labels labels;
    for (int i = 0; i < kLabels; ++i) {
      labels.push_back(std::make_shared<MapLabel>("", coordinate(random), coordinate(random), i, 0,
                                                  0, GLColor{}, GLColor{}, 0, 0.0f, 0.0f, false,
                                                  0));
    }
    POILabelTree built;
    built.build(std::move(labels));
    return built;
  }();
  return tree;
}

void BM_LabelTreeQuery(benchmark::State& state) {
  const POILabelTree& tree = labelTree();
  const auto side = static_cast<int32_t>(state.range(0));
  const int32_t origin = state.range(1) != 0 ? 2 * kTileSide : kTileSide / 3;
  const MercatorBox box{origin, origin, origin + side, origin + side};
  std::vector<MapLabel*> found;
  found.reserve(kLabels);
  for (auto _ : state) {
    found.clear();
    tree.query(box, found);
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK(BM_LabelTreeQuery)
    ->Args({kTileSide / 10, 0})
    ->Args({kTileSide / 3, 0})
    ->Args({kTileSide / 10, 1})
    ->Unit(benchmark::kNanosecond);

}  // namespace
