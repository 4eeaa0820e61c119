/*
 * Times the stable-pass layout of place-name labels tile by tile. monacoTileLabels loads the
 * Monaco copy and the day style, builds each cached place tile at zoom 16 and gathers the labels
 * from every node of its label trees. BM_LabelsPerTile keeps that list in a function-local static.
 * In each iteration it lays out every label with layoutBoxes, timing and counting allocations per
 * tile. The median and maximum per-tile times and the per-tile averages are reported afterwards.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/data/MapVersionRegistry.h"
#include "shared/vxcc/interface/state/ZoomScaleTable.h"
#include "shared/vxcc/items/MapLabel.h"
#include "shared/vxcc/render/tiles/POILabelTree.h"
#include "shared/vxcc/render/tiles/POIRenderTile.h"
#include "shared/vxcc/render/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

// The name labels of every Monaco place tile built at zoom 16 with the day style, measured
// and laid out for the stable pass tile by tile. Text measuring comes with the fonts; until
// then each name is given the box of 9 pixels per byte and 20 pixels of height, so the figure
// is the layout's own cost.
namespace {

using TileLabels = std::vector<std::shared_ptr<MapLabel>>;

// An empty result means the data or the style could not be loaded, and the benchmark then skips.
std::vector<TileLabels> monacoTileLabels() {
  std::vector<TileLabels> tiles;
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    return tiles;
  }
  MapVersionRegistry registry;
  MapAccess access(monaco.parameters, 0, registry);
  StyleCollection style;
  const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
  style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
  if (!style.load()) {
    return tiles;
  }
  StyleCollectionSlot slot{&style};
  TileRenderBuilder builder(&slot, &access);
  VXViewState view;
  view.zoom = 16.0f;
  view.density = 1.0f;
  // Only .spt files in the cache folder count, and each file's stem is read as a decimal tile id,
  // so "1234.spt" asks for tile 1234.
  for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
    if (entry.path().extension() != ".spt") {
      continue;
    }
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    const auto data = access.getPOITile(0, id, 255, 0);
    if (data == nullptr) {
      continue;
    }
    POIRenderTile tile;
    tile.build(*data, builder, view);
    TileLabels labels;
    // The tile's lock is held while its label trees are read and is released at the end of each
    // file's loop pass.
    std::lock_guard guard(tile.lock);
    for (const auto& [category, tree] : tile.labelTrees) {
      // Walks each tree depth-first with an explicit stack, taking the labels of inner nodes and
      // leaves alike and pushing both children of every inner node.
      std::vector<const POILabelTree*> open{tree.get()};
      while (!open.empty()) {
        const POILabelTree* node = open.back();
        open.pop_back();
        labels.insert(labels.end(), node->labels.begin(), node->labels.end());
        if (!node->isLeaf()) {
          open.push_back(node->left.get());
          open.push_back(node->right.get());
        }
      }
    }
    // Tiles without labels are left out, so every per-tile figure is over labelled tiles only.
    if (!labels.empty()) {
      tiles.push_back(std::move(labels));
    }
  }
  return tiles;
}

void BM_LabelsPerTile(benchmark::State& state) {
  // The table is filled before scale(16) reads it.
  ZoomScaleTable::fill();
  // Static, so the tiles are built once per process even when the benchmark runs again.
  static const std::vector<TileLabels> tiles = monacoTileLabels();
  if (tiles.empty()) {
    state.SkipWithError("compiled Monaco data or the day style missing");
    return;
  }
  VXViewState view;
  view.zoom = 16.0f;
  view.scale = ZoomScaleTable::scale(16);
  view.density = 1.0f;
  std::vector<double> perTile;
  std::size_t allocations = 0;
  std::size_t labels = 0;
  for (auto _ : state) {
    for (const TileLabels& tile : tiles) {
      const std::size_t before = allocationCount();
      const auto start = std::chrono::steady_clock::now();
      for (const auto& label : tile) {
        // The view is centred 40 units right of and 25 units above the anchor before each layout.
        view.centerX = label->anchorX + 40.0;
        view.centerY = label->anchorY - 25.0;
        // A label without a valid first-line box gets 9 pixels per byte and 20 pixels of height: a
        // 12-byte name gets IntBox(0, -15, 107, 4).
        if (!label->line1Box.valid()) {
          label->line1Box = IntBox(0, -15, static_cast<int>(label->name.size()) * 9 - 1, 4);
        }
        label->layoutBoxes(view, MapLabel::kStablePass, 24.0f, 20.0f, {0.0f, 0.0f}, 0, false);
      }
      // One entry per tile per iteration, so perTile holds tiles × iterations timings.
      perTile.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
      allocations += allocationCount() - before;
      labels += tile.size();
    }
  }
  // Sorted so that index size / 2 is the median and the last entry is the slowest tile.
  std::sort(perTile.begin(), perTile.end());
  state.counters["tiles"] = static_cast<double>(tiles.size());
  // Labels laid out in total, divided by the number of tile timings, gives the mean labels per
  // tile.
  state.counters["labels_per_tile"] =
      static_cast<double>(labels) / static_cast<double>(perTile.size());
  state.counters["us_per_tile_p50"] = perTile[perTile.size() / 2];
  state.counters["us_per_tile_max"] = perTile.back();
  state.counters["allocations_per_tile"] =
      static_cast<double>(allocations) / static_cast<double>(perTile.size());
}
BENCHMARK(BM_LabelsPerTile)->Unit(benchmark::kMillisecond);

}  // namespace
