/*
 * Collects the name labels of every Monaco place tile once, then times measuring and laying out
 * each tile's labels with the day style's fonts. A first pass over all tiles fills the fonts'
 * metric caches and records the cold maximum time and allocations. Each benchmark iteration then
 * lays out every tile again, storing one time per tile. After the loop the per-tile times are
 * sorted to report the median, the 99th percentile and the maximum, along with labels and
 * allocations per tile.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/tiles/POILabelTree.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

// The name labels of every Monaco place tile built at zoom 16 with the day style, measured
// with the style's fonts over the bundle's DejaVu faces and laid out for the stable pass tile
// by tile. Each run measures again, from the fonts' cached glyph metrics; the first pass,
// which fills that cache, is reported apart as the cold one.
namespace {

using TileLabels = std::vector<std::shared_ptr<MapLabel>>;

using LabelFonts = std::map<int32_t, std::unique_ptr<TextureFont>>;

const std::string kDayStyleFolder = std::string(YPK_BUILT_STYLES) + "DayStyle/";

// One font per font id of the style, each file found in the style's folder or else in the
// bundle's common one, as the renderer sets its fonts up (screen scale 1, detail level 1).
LabelFonts styleFonts(const StyleCollection& style) {
  LabelFonts fonts;
  for (const auto& [id, styleFont] : style.snapshot()->fonts) {
    if (!styleFont.defined) {
      continue;
    }
    std::vector<std::string> files;
    // Each file name is looked for first in the day style's folder, then in the common one. The
    // first hit wins and a name found in neither is dropped, so files can hold fewer entries than
    // fileNames.
    for (const std::string& name : styleFont.fileNames) {
      for (const std::string& folder :
           {kDayStyleFolder, std::string(YPK_BUILT_STYLES) + "Common/"}) {
        if (std::filesystem::is_regular_file(folder + name)) {
          files.push_back(folder + name);
          break;
        }
      }
    }
    // Keyed by the style font's id so a label's fontId finds it; emplace keeps the first entry if
    // two style fonts share an id.
    fonts.emplace(styleFont.id,
                  std::make_unique<TextureFont>(std::move(files), styleFont.halo, 1.0f,
                                                styleFont.id, styleFont.size,
                                                static_cast<int>(styleFont.nearestFiltering[1])));
  }
  return fonts;
}

// Returns an empty list when the Monaco copy is unavailable, and the benchmark turns that into a
// skip.
std::vector<TileLabels> monacoTileLabels(StyleCollection& style) {
  std::vector<TileLabels> tiles;
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    return tiles;
  }
  MapVersionRegistry registry;
  MapAccess access(monaco.parameters, 0, registry);
  StyleCollectionSlot slot{&style};
  TileRenderBuilder builder(&slot, &access);
  VXViewState view;
  view.zoom = 16.0f;
  view.density = 1.0f;
  for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
    if (entry.path().extension() != ".spt") {
      continue;
    }
    // The tile id is the numeric stem of each .spt cache file name; strtoul yields 0 for a stem
    // that is not a number.
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    const auto data = access.getPOITile(0, id, 255, 0);
    if (data == nullptr) {
      continue;
    }
    POIRenderTile tile;
    tile.build(*data, builder, view);
    TileLabels labels;
    // The tile's lock is held for the whole walk over its label trees.
    std::lock_guard guard(tile.lock);
    for (const auto& [category, tree] : tile.labelTrees) {
      // Iterative depth-first walk with an explicit stack that collects the labels of every node,
      // inner nodes as well as leaves.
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
    // Tiles without labels are dropped, so every timed tile has at least one label and empty tiles
    // do not dilute the per-tile figures.
    if (!labels.empty()) {
      tiles.push_back(std::move(labels));
    }
  }
  return tiles;
}

void BM_LabelsPerTile(benchmark::State& state) {
  ZoomScaleTable::fill();
  // The style and tiles live in statics and load once per process; a failed style load leaves
  // tiles empty, so every run skips.
  static StyleCollection style;
  static const bool styleLoaded = [] {
    style.prepareLoad(0, kDayStyleFolder, kDayStyleFolder + "daystyle.json", 1, 2);
    return style.load();
  }();
  static const std::vector<TileLabels> tiles =
      styleLoaded ? monacoTileLabels(style) : std::vector<TileLabels>{};
  if (tiles.empty()) {
    state.SkipWithError("compiled Monaco data or the built day style missing");
    return;
  }
  // Fonts are created anew for each benchmark run, so their cached metrics start empty and the
  // pass below is the cold one.
  const LabelFonts fonts = styleFonts(style);
  // Every label is checked before timing because layOut looks fonts up with at, which throws for a
  // missing id.
  for (const TileLabels& tile : tiles) {
    for (const auto& label : tile) {
      const auto font = fonts.find(label->fontId);
      if (font == fonts.end() || !font->second->hasAtlas()) {
        state.SkipWithError("a label's font or its faces are missing from the built bundle");
        return;
      }
    }
  }
  VXViewState view;
  view.zoom = 16.0f;
  view.scale = ZoomScaleTable::scale(16);
  view.density = 1.0f;
  // One tile's labels measured and laid out; its time in microseconds.
  const auto layOut = [&](const TileLabels& tile) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& label : tile) {
      // The view centre is set at a fixed offset of +40 and −25 from each label's anchor, so every
      // label is laid out at the same place relative to the view.
      view.centerX = label->anchorX + 40.0;
      view.centerY = label->anchorY - 25.0;
      TextureFont& font = *fonts.at(label->fontId);
      // The measured box is stored on the shared label, which layoutBoxes then uses.
      label->line1Box = font.measureText(label->name, label->spacing);
      label->layoutBoxes(view, MapLabel::kStablePass, 24.0f, font.fontSize, {0.0f, 0.0f}, 0, false);
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
  };
  // The first pass meets every glyph for the first time and caches its metrics.
  double coldMax = 0.0;
  const std::size_t coldBefore = allocationCount();
  for (const TileLabels& tile : tiles) {
    coldMax = std::max(coldMax, layOut(tile));
  }
  const std::size_t coldAllocations = allocationCount() - coldBefore;
  // One entry is added per tile per iteration, so after the loop it holds tiles.size() times the
  // iteration count.
  std::vector<double> perTile;
  std::size_t allocations = 0;
  std::size_t labels = 0;
  for (auto _ : state) {
    for (const TileLabels& tile : tiles) {
      const std::size_t before = allocationCount();
      perTile.push_back(layOut(tile));
      allocations += allocationCount() - before;
      labels += tile.size();
    }
  }
  std::sort(perTile.begin(), perTile.end());
  state.counters["tiles"] = static_cast<double>(tiles.size());
  // Labels summed over all iterations, divided by the number of samples, give the mean labels per
  // tile.
  state.counters["labels_per_tile"] =
      static_cast<double>(labels) / static_cast<double>(perTile.size());
  // On the sorted times, index n/2 is the median and n*99/100 the 99th percentile; for 1,000
  // samples those are indices 500 and 990.
  state.counters["us_per_tile_p50"] = perTile[perTile.size() / 2];
  state.counters["us_per_tile_p99"] = perTile[perTile.size() * 99 / 100];
  state.counters["us_per_tile_max"] = perTile.back();
  state.counters["cold_us_per_tile_max"] = coldMax;
  state.counters["cold_allocations_per_tile"] =
      static_cast<double>(coldAllocations) / static_cast<double>(tiles.size());
  state.counters["allocations_per_tile"] =
      static_cast<double>(allocations) / static_cast<double>(perTile.size());
}
BENCHMARK(BM_LabelsPerTile)->Unit(benchmark::kMillisecond);

}  // namespace
