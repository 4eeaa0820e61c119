#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/render/MonacoViewBuild.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/items/labels/CurvedLabels.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/style/VXStyle.h"

// The road names of the zoom-17 Monte Carlo view's largest road tile (the most names) that
// meet the view, laid along their roads each frame as the curved-label job does: the label
// tree emptied per frame, the copies of the last frame handed on, glyphs into a warm font
// without GL.
namespace {

constexpr int32_t kFontId = 1;

struct NamedLayer {
  VXStyle style;
  CurvedLabels::CandidateList names;
};

std::shared_ptr<RoadRenderTile> largestRoadTile(MonacoViewBuild& build, const VXViewState& view) {
  ViewSelection selection;
  build.buildView(view, selection);
  std::shared_ptr<RoadRenderTile> largest;
  std::size_t most = 0;
  for (const int32_t id : selection.roads.ids) {
    auto tile = build.renderer().roadTiles().get(static_cast<uint32_t>(id), false);
    if (tile == nullptr) {
      continue;
    }
    std::size_t names = 0;
    for (const auto& [code, texts] : tile->curvedTextLists) {
      names += texts.size();
    }
    if (names > most) {
      most = names;
      largest = std::move(tile);
    }
  }
  return largest;
}

void BM_CurvedLabelsLayoutTile(benchmark::State& state) {
  MonacoViewBuild& build = monacoViewBuild();
  if (!build.available()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const VXViewState view = monacoView(17.0f);
  const std::shared_ptr<RoadRenderTile> tile = largestRoadTile(build, view);
  if (tile == nullptr) {
    state.SkipWithError("the Monaco view has no road names");
    return;
  }
  // Each layer with its style's spacing and colours, drawn in one font.
  std::vector<NamedLayer> layers;
  std::size_t names = 0;
  for (const auto& [code, texts] : tile->curvedTextLists) {
    NamedLayer layer;
    const auto found = build.style().findStyle(StyleCollection::StyleMap::Styles, code, 17);
    if (found != nullptr) {
      layer.style = *found;
    }
    layer.style.code = code;
    layer.style.text.title.font.id = kFontId;
    // As the job collects them: the names whose box meets the view.
    const MercatorBox& area = view.visibleAreas[0];
    const ItemBox viewBox(area.minX, area.minY, area.maxX, area.maxY);
    for (const auto& text : texts) {
      if (text != nullptr && text->box.overlaps(viewBox)) {
        layer.names.push_back(text);
      }
    }
    names += layer.names.size();
    layers.push_back(std::move(layer));
  }
  LabelFontMap fonts;
  fonts[kFontId] = std::make_unique<TextureFont>(
      std::vector<std::string>{std::string(YPK_BUILT_STYLES) + "Common/DejaVuSans.ttf"}, true, 2.0f,
      kFontId, 11.0f, 1);
  TextureFont& font = *fonts[kFontId];
  const vec2<float> quad[4] = {};
  LabelRTree tree;
  std::size_t placed = 0;
  std::size_t allocations = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    LabelRTree::clear(&tree);
    font.clearBatch(TextureFont::kMapBatch);
    font.reserveBatch();
    const std::size_t before = allocationCount();
    int drawn = 0;
    for (const NamedLayer& layer : layers) {
      drawn += CurvedLabels::layoutTile(view, quad, TextureRecord{}, 0, 0, layer.names, layer.style,
                                        &tree, fonts, tile->originX, tile->originY, false, nullptr,
                                        nullptr);
    }
    allocations += allocationCount() - before;
    placed += static_cast<std::size_t>(drawn);
    ++frames;
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["names"] = static_cast<double>(names);
  state.counters["placed/frame"] = static_cast<double>(placed) / static_cast<double>(frames);
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_CurvedLabelsLayoutTile)->Unit(benchmark::kMicrosecond);

}  // namespace
