#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/PoiLabelBatch.h"
#include "shared/vxcc/view/VXViewState.h"

// The names of a crowded view laid out by the clustered pass: 800 candidates with icons spread
// over a 640 × 960 screen at density 2, measured once and then laid out frame after frame as
// the layout job does. The collision tree's overlap tests per frame are reported beside.
namespace {

constexpr int kCandidates = 800;
constexpr double kCentre = 100000.0;

const char* const kWords[] = {"Rue",       "Avenue", "Boulevard", "Place",  "Port",     "Hercule",
                              "Princesse", "Grace",  "Casino",    "Jardin", "Exotique", "(Monte)"};

// Every overlap test walks the tree; each node visited counts once in its work counter.
uint64_t nodeVisits(LabelRTree& root) {
  uint64_t visits = 0;
  std::vector<LabelRTree*> pending{&root};
  while (!pending.empty()) {
    LabelRTree* node = pending.back();
    pending.pop_back();
    visits += node->workCounter;
    for (LabelRTree* child : node->children) {
      if (child != nullptr) {
        pending.push_back(child);
      }
    }
  }
  return visits;
}

void BM_PoiLabelBatchBuild(benchmark::State& state) {
  PoiLabelBatch::FontMap fonts;
  fonts[1] = std::make_unique<TextureFont>(
      std::vector<std::string>{std::string(YPK_BUILT_STYLES) + "Common/DejaVuSans.ttf"}, true, 2.0f,
      1, 24.0f, 1);
  VXViewState view;
  view.centerX = kCentre;
  view.centerY = kCentre;
  view.scale = 1.0f;
  view.density = 2.0f;
  view.viewportWidth = 640;
  view.viewportHeight = 960;
  view.zoom = 17.0f;

  std::vector<MapLabel> labels;
  labels.reserve(kCandidates);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < kCandidates; ++i) {
    const std::string name = std::string(kWords[next() % 12]) + " " + kWords[next() % 12];
    // Two pixels per unit: the candidates cover the screen.
    const double x = kCentre + static_cast<double>(next() % 320) - 160.0;
    const double y = kCentre + static_cast<double>(next() % 480) - 240.0;
    labels.emplace_back(name, x, y, 0, 0, 100 + i % 50, GLColor{0, 0, 0, 1}, GLColor{1, 1, 1, 1}, 1,
                        0.0f, 0.0f, true, 0);
  }
  std::vector<MapLabel*> candidates;
  for (MapLabel& label : labels) {
    candidates.push_back(&label);
  }
  std::vector<int32_t> iconValues(PoiLabelBatch::kCategoryCodes, 32);
  LabelRTree tree;
  std::vector<MapLabel> kept;
  PoiLabelBatch batch;
  PoiLabelBatch::Run run;
  run.camera = &view;
  run.tree = &tree;
  run.fonts = &fonts;
  run.iconValues = iconValues;
  run.kept = &kept;

  uint64_t visits = 0;
  uint64_t placed = 0;
  for (auto _ : state) {
    LabelRTree::clear(&tree);
    tree.workCounter = 0;  // clear leaves the number of nodes it deleted there
    kept.clear();
    fonts[1]->clearBatch(TextureFont::kMapBatch);
    batch.build(candidates, run);
    visits += nodeVisits(tree);
    placed += kept.size();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["placed"] = static_cast<double>(placed) / frames;
  state.counters["treeNodeVisits"] = static_cast<double>(visits) / frames;
}
BENCHMARK(BM_PoiLabelBatchBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
