#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/core/DataManager.h"
#include "platform/json/JsonValue.h"

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDictionary;

namespace {

// The Monaco records repeated with fresh ids up to `count`.
PlistArray monacoRecords(std::size_t count) {
  std::ifstream in(fs::path(YPK_GUIDE_DIR) / "guides/1/articles.json");
  std::ostringstream text;
  text << in.rdbuf();
  const auto parsed = platform::parseJson(text.str());
  const auto& base = *parsed->get<PlistArray>();
  PlistArray records;
  for (std::size_t i = 0; i < count; ++i) {
    auto record = base[i % base.size()];
    (*record.get<PlistDictionary>())["id"] = std::to_string(100000 + i);
    records.push_back(std::move(record));
  }
  return records;
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Container {
  fs::path root;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;

  Container() {
    std::string pattern = (fs::temp_directory_path() / "ypk-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    defaults = std::make_unique<platform::UserDefaults>(root / "defaults.plist");
    store = std::make_unique<DataManager>(platform::AppFolders(root / "container"),
                                          platform::Bundle(YPK_GUIDE_DIR), *defaults);
  }
  ~Container() {
    store.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

void BM_ImportIntoExistingStore(benchmark::State& state) {
  Container container;
  const auto records = monacoRecords(static_cast<std::size_t>(state.range(0)));
  container.store->importDataFromArray(records, "monaco");
  for (auto _ : state) {
    benchmark::DoNotOptimize(container.store->importDataFromArray(records, "monaco"));
  }
  state.counters["records"] = static_cast<double>(records.size());
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_ImportIntoExistingStore)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// An open guide of 2,000 spots with 200 favourites.
struct OpenGuide : Container {
  OpenGuide() {
    store->importDataFromArray(monacoRecords(2000), "monaco");
    store->registerCity(*store->config()->at("monaco").get<PlistDictionary>());
    store->switchToCity("monaco");
    for (int i = 0; i < 200; ++i) {
      store->favorite(*store->objectWithCMSID(std::to_string(100000 + i * 10)));
    }
  }
};

const Activity kAll{{"id", "0"}};

void BM_SpotsForActivity(benchmark::State& state) {
  OpenGuide guide;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guide.store->spotsForActivity(kAll));
  }
}
BENCHMARK(BM_SpotsForActivity)->Unit(benchmark::kMicrosecond);

void BM_SpotsNear(benchmark::State& state) {
  OpenGuide guide;
  const platform::Location here{43.7384, 7.4246};
  for (auto _ : state) {
    benchmark::DoNotOptimize(guide.store->spotsNear(here, kAll));
  }
}
BENCHMARK(BM_SpotsNear)->Unit(benchmark::kMicrosecond);

void BM_FavoritesForActivity(benchmark::State& state) {
  OpenGuide guide;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guide.store->favoritesForActivity(kAll));
  }
}
BENCHMARK(BM_FavoritesForActivity)->Unit(benchmark::kMicrosecond);

void BM_ObjectWithCMSID(benchmark::State& state) {
  OpenGuide guide;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guide.store->objectWithCMSID("101234"));
  }
}
BENCHMARK(BM_ObjectWithCMSID)->Unit(benchmark::kMicrosecond);

}  // namespace
