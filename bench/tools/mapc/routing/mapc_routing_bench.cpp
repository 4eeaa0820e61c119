// The routing files of mapc routing from the Monaco extract: MC's legal-speed medians over
// the extract's roads and the text of every file. The extract is read and its countries
// indexed once, outside the timing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/osm/MapFeatures.h"
#include "tools/mapc/routing/LegalSpeedMedians.h"
#include "tools/mapc/routing/RoutingFiles.h"

namespace {

void BM_MonacoRoutingFiles(benchmark::State& state) {
  const char* shared = std::getenv("YPK_SHARED_DIR");
  const mapc::MapFeatures features = mapc::readMapFeatures(
      shared != nullptr ? std::string(shared) + "/data/osm/monaco.osm.pbf" : MONACO_EXTRACT, 0);
  mapc::MappingTable mapping;
  mapc::RoutingTable table;
  std::string error;
  if (!mapping.load(MAPC_MAPPING_FILE, error) ||
      !mapc::loadRoutingTable(MAPC_MAPPING_FILE, mapping, table, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  mapc::CompileContext context{features, mapping, {}, {}, {}};
  mapc::indexAreas(context);
  size_t bytes = 0;
  for (auto _ : state) {
    const auto caps = mapc::legalSpeedMedians(context, CountryCodeTable::numberOf("MC"));
    const auto files = mapc::routingFiles(table, {{"MC", caps}});
    bytes = 0;
    for (const auto& [path, text] : files) {
      bytes += text.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MonacoRoutingFiles)->Unit(benchmark::kMillisecond);

}  // namespace
