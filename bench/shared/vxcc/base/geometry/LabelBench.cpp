/*
 * Times overlap queries against a LabelRTree filled with 1,000 or 5,000 random rotated boxes, and
 * reports the number of tree nodes visited per query from the nodes' work counters. It also times
 * placing symbols along every one-way Monaco road, with a fresh tree for each round.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "bench/shared/vxcc/base/geometry/BenchShapes.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/SymbolPlacement.h"

namespace {

// Rotated boxes of 20–200 units scattered over a 10,000-unit square.
std::vector<LabelBox> randomBoxes(int count, std::uint32_t seed) {
  // A fixed seed per call makes the boxes repeatable. Seeds 1 and 2 keep the stored boxes and the
  // queries apart.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> position(0, 10'000);
  std::uniform_real_distribution<float> length(20, 200);
  std::uniform_real_distribution<float> angle(0, 6.2831853f);
  std::vector<LabelBox> boxes(static_cast<std::size_t>(count));
  for (LabelBox& box : boxes) {
    const float x = position(rng), y = position(rng), l = length(rng), a = angle(rng);
    // Each box starts from a segment of length l, at angle a from (x, y), and l / 4 is passed as
    // the last argument.
    LabelBox::initFromSegment(box, x, y, x + l * std::cos(a), y + l * std::sin(a), l / 4);
  }
  return boxes;
}

void BM_LabelTreeOverlaps(benchmark::State& state) {
  LabelRTree tree;
  for (const LabelBox& box : randomBoxes(static_cast<int>(state.range(0)), 1)) {
    LabelRTree::insert(&tree, box);
  }
  const std::vector<LabelBox> queries = randomBoxes(10'000, 2);
  // Nodes visited per query, from the work counters of every node.
  std::uint64_t visitedBefore = 0;
  // Breadth-first gathering of every node. The index loop stays valid while push_back grows the
  // vector.
  std::vector<LabelRTree*> nodes{&tree};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (LabelRTree* child : nodes[i]->children) {
      if (child != nullptr)
        nodes.push_back(child);
    }
  }
  for (LabelRTree* node : nodes)
    visitedBefore += node->workCounter;
  for (auto _ : state) {
    for (const LabelBox& query : queries) {
      benchmark::DoNotOptimize(LabelRTree::overlaps(&tree, query));
    }
  }
  std::uint64_t visitedAfter = 0;
  for (LabelRTree* node : nodes)
    visitedAfter += node->workCounter;
  const double queriesRun = static_cast<double>(state.iterations()) * queries.size();
  // The work counters are read before and after timing, so only the queries' visits count toward
  // the difference.
  state.counters["nodes_per_query"] =
      static_cast<double>(visitedAfter - visitedBefore) / queriesRun;
  state.counters["ns_per_query"] =
      benchmark::Counter(queriesRun, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LabelTreeOverlaps)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_OneWayArrowsAlongMonacoRoads(benchmark::State& state) {
  std::vector<float> vertices;
  std::size_t symbols = 0;
  for (auto _ : state) {
    // A fresh tree each round, so symbols from earlier rounds never block new placements.
    LabelRTree tree;
    vertices.clear();
    for (const MonacoRoad& road : monacoRoads()) {
      if (road.oneway) {
        placeSymbolsAlongPolyline(road.points.data(), static_cast<int>(road.points.size()),
                                  vertices, vertices, 60, 20, 200, {0, 0}, &tree);
      }
    }
    // Taken from the last round, and used for both the item rate and the counter.
    symbols = vertices.size() / 24;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * symbols));
  state.counters["symbols"] = static_cast<double>(symbols);
}
BENCHMARK(BM_OneWayArrowsAlongMonacoRoads)->Unit(benchmark::kMillisecond);

}  // namespace
