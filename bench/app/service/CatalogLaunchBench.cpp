// The map package catalog at launch: the time from the load request to
// "MAPS_CATALOG_DOWNLOADED" for a 5,000-package catalog, read from "mapscached.json" and,
// as on a first start, fetched from a stand-in on loopback and cached.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/core/DataManager.h"
#include "app/service/XMLParser.h"
#include "bench/maptools/catalog/LargeCatalog.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/plist/FileIO.h"
#include "platform/runloop/MainLoop.h"
#include "tools/standin/server.h"

namespace fs = std::filesystem;

namespace {

// Benchmark argument values. With kFromService the cache file is deleted before each timed load,
// so the catalog comes from the loopback server.
enum Source { kFromCache = 0, kFromService = 1 };

double peakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CatalogAtLaunch(benchmark::State& state) {
  const bool fromService = state.range(0) == kFromService;
  platform::MainLoop::bindToCurrentThread();
  // The folder is named by process id so that simultaneous bench processes do not share it; it is
  // removed at the end.
  const fs::path root =
      fs::temp_directory_path() / ("ypk-catalog-bench-" + std::to_string(getpid()));
  fs::create_directories(root);
  {
    const std::string& catalog = bench::largeCatalog().json;
    standin::Server server;
    standin::Rule answer = standin::Rule::text(catalog);
    answer.headers.emplace_back("Content-Type", "application/json");
    server.on("GET", "/v1/20150413/Maps.json").always(answer);
    platform::UserDefaults defaults(root / "defaults.plist");
    DataManager store(platform::AppFolders(root / "home"), platform::Bundle(root / "bundle"),
                      defaults);
    XMLParser loader(store, defaults);
    loader.setCatalogAddressSource([&server] {
      return std::optional<std::string>(server.baseUrl() + "/v1/20150413/Maps.json");
    });
    const fs::path cached = store.applicationDocumentsPath() / "mapscached.json";
    fs::create_directories(cached.parent_path());
    bool published = false;
    // The flag is reset before each load and set only by the notification, which is what ends the
    // timed wait.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "MAPS_CATALOG_DOWNLOADED", [&](const platform::Notification&) { published = true; });
    for (auto _ : state) {
      state.PauseTiming();
      if (fromService) {
        fs::remove(cached);
      } else if (!fs::exists(cached) && !platform::writeFileAtomically(cached, catalog, 0644)) {
        state.SkipWithError("the catalog could not be cached");
        break;
      }
      published = false;
      state.ResumeTiming();
      loader.downloadAndParseJSON();
      // Runs the main loop until the catalog is published or 60 s pass, so the time covers the
      // request through to publication.
      if (!platform::MainLoop::runUntil([&] { return published; }, std::chrono::seconds(60))) {
        state.SkipWithError("the catalog was not published");
        break;
      }
    }
    // Catalog size in MiB.
    state.counters["json_MB"] = static_cast<double>(catalog.size()) / (1 << 20);
  }
  // ru_maxrss is the process's peak over its whole life, in kilobytes on Linux, hence the division
  // by 1024.
  state.counters["peak_rss_MB"] = peakRssMegabytes();
  fs::remove_all(root);
}
// Wall-clock timing, so the time spent waiting in the main loop counts.
BENCHMARK(BM_CatalogAtLaunch)
    ->ArgName("fromService")
    ->Arg(kFromCache)
    ->Arg(kFromService)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
