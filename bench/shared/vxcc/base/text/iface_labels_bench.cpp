// Label composition over multi-name texts, with the default choice and with both
// names shown (two Latin foldings per label). Reads the Monaco names fixture when
// it has been built into the data folder, else uses generated names.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/LabelLanguages.h"

namespace {

std::vector<std::string> loadNames() {
  std::vector<std::string> names;
  if (const char* data = std::getenv("YPK_DATA_DIR")) {
    std::ifstream in(std::string(data) + "/names/monaco.txt");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) {
        names.push_back(line);
      }
    }
  }
  if (names.empty()) {
    for (int i = 0; i < 2000; ++i) {
      const std::string n = std::to_string(i);
      names.push_back("Rue Grimaldi " + n + "#Grimaldi Street " + n + "#Grimaldistraße " + n +
                      "#Rue Grimaldi " + n + "#Via Grimaldi " + n + "#Calle Grimaldi " + n +
                      "#Улица Гримальди " + n);
    }
  }
  return names;
}

void composeAll(benchmark::State& state, bool showBoth) {
  static const std::vector<std::string> names = loadNames();
  resetLabelLanguageSettings();
  setLabelLanguageOptions(3, 1, showBoth, false);
  std::string label;
  for (auto _ : state) {
    for (const std::string& name : names) {
      composeBilingualLabel(label, name);
      benchmark::DoNotOptimize(label.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
  resetLabelLanguageSettings();
}

void BM_ComposeLabelDefaults(benchmark::State& state) {
  composeAll(state, false);
}
BENCHMARK(BM_ComposeLabelDefaults);

void BM_ComposeLabelShowBoth(benchmark::State& state) {
  composeAll(state, true);
}
BENCHMARK(BM_ComposeLabelShowBoth);

}  // namespace
