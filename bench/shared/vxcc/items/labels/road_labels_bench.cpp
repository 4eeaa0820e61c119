#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shared/vxcc/items/labels/LabelObstacles.h"
#include "shared/vxcc/items/labels/StreetNameAbbreviator.h"
#include "shared/vxcc/items/labels/TextLabel.h"

// The pop-up pass's per-label work: shortening a street name, and a slide to the left in its
// worst case, where the obstacles near the label use up the thousand overlap tests.
namespace {

// Names with a phrase, single words, an ending and none of the words.
const std::vector<std::string>& streetNames() {
  static const std::vector<std::string> names = {"Boulevard Princesse Charlotte",
                                                 "Avenue de la Costa",
                                                 "Strada Statale 36",
                                                 "Rue Grimaldi",
                                                 "North Main Street",
                                                 "Bahnhofstrasse",
                                                 "Boulevard du Larvotto",
                                                 "Quai Antoine 1er",
                                                 "Gran V\xc3\xad"
                                                 "a",
                                                 "Avenue Princesse Grace",
                                                 "Calle Mayor",
                                                 "Chemin des Révoires",
                                                 "Rue Princesse Caroline",
                                                 "Hauptstra\xc3\x9f"
                                                 "e",
                                                 "Avenue Pasteur",
                                                 "Place du Casino"};
  return names;
}

void BM_AbbreviatePerLabel(benchmark::State& state) {
  const StreetNameAbbreviator abbreviator;
  std::vector<TextLabel> labels;
  for (const std::string& name : streetNames()) {
    TextLabel label;
    label.name = name;
    label.text = name;
    labels.push_back(label);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    TextLabel& label = labels[next];
    label.abbreviated = false;
    benchmark::DoNotOptimize(abbreviator.abbreviate(label, 1));
    benchmark::DoNotOptimize(label.text.data());
    next = next + 1 == labels.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AbbreviatePerLabel);

// range(0): 1 with route segments beside the boxes as well. Every pass tests all obstacles of
// the search area, none meeting the label, until the thousand tests give up.
void BM_SlideLeftWorstCase(benchmark::State& state) {
  const bool withSegments = state.range(0) == 1;
  LabelObstacles obstacles;
  const ScreenBox label(100, 0, 140, 10);
  for (int i = 0; i < 1001; ++i) {
    obstacles.addBox(ScreenBox(61, 0, 62, 10));
  }
  if (withSegments) {
    for (int i = 0; i < 150; ++i) {
      // Crossing the search area left of the label, 8 pixels to either side.
      const float x = 70.0f + static_cast<float>(i % 20);
      obstacles.addThickSegment({{x, -100}, {x, 100}}, 1.0f);
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(obstacles.slideLeft(label, withSegments));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlideLeftWorstCase)->Arg(0)->Arg(1);

}  // namespace
