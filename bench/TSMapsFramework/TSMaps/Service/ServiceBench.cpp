// The kit's service over its engine. The kit starts once per process, so the start-up
// and the termination are measured once each, first and last; the others run on the
// started kit, online against the map data stand-in over a local Monaco version.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "bench/TSMapsFramework/TSMaps/Service/MonacoKitHost.h"
#include "platform/application/Application.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/interface/data/VXTileInterface.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One tile identifier shared by both tile benchmarks, so the kit's path lookup and the direct
// engine call read the same tile.
constexpr int kCachedRoadTile = 4;

MonacoKitHost& environment() {
  static MonacoKitHost instance("kit-service");
  return instance;
}

// Benchmarks run in registration order, so each one after BM_StartUp uses the kit that benchmark
// initialised.
TSMapsService& kit() {
  return TSMapsService::sharedInstance();
}

// Measures initialisation once: the manual time covers only the call until
// initializeTSMapsWithAPIKey returns, while initialized_ms also covers the wait for the library's
// notification.
void BM_StartUp(benchmark::State& state) {
  MonacoKitHost& env = environment();
  bool initialised = false;
  // The observer is added before initialising so a notification posted during the call is not
  // missed.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "LibraryInitializedNotification", [&](const platform::Notification&) { initialised = true; });
  auto settings = TSMapsInitSettings::mapsInitSettings();
  settings->setCachesPath(env.caches().string());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kit().initializeTSMapsWithAPIKey("KEY", settings);
    const auto returned = std::chrono::steady_clock::now();
    // Up to 60 s of main-loop pumping; on timeout the times are still recorded and the check after
    // the loop marks the run as failed.
    platform::MainLoop::runUntil([&] { return initialised; }, 60s);
    const auto ready = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(returned - start).count());
    state.counters["returned_ms"] =
        std::chrono::duration<double, std::milli>(returned - start).count();
    state.counters["initialized_ms"] =
        std::chrono::duration<double, std::milli>(ready - start).count();
  }
  if (!initialised) {
    state.SkipWithError("the library was not initialised");
  }
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DownloadInfoForPackage(benchmark::State& state) {
  const auto packages = kit().packagesManager();
  for (auto _ : state) {
    benchmark::DoNotOptimize(packages->downloadInfoForPackageWithCode("monaco"));
  }
}
BENCHMARK(BM_DownloadInfoForPackage)->Unit(benchmark::kMicrosecond);

void BM_MapsJSONURL(benchmark::State& state) {
  const auto packages = kit().packagesManager();
  for (auto _ : state) {
    benchmark::DoNotOptimize(packages->mapsJSONURLForVersion(std::nullopt));
  }
}
BENCHMARK(BM_MapsJSONURL)->Unit(benchmark::kMicrosecond);

void BM_TilePathOfACachedTile(benchmark::State& state) {
  const auto tiles = kit().tileAccessService();
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tiles->tilePathForTileWithID(kCachedRoadTile, 2, 1, &bytes));
  }
}
BENCHMARK(BM_TilePathOfACachedTile)->Unit(benchmark::kMicrosecond);

void BM_SpecificTileDirect(benchmark::State& state) {
  std::string path;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    // The same tile fetched straight from the engine, for comparison with the lookup through the
    // tile access service.
    VX_GetSpecificTile(2, kCachedRoadTile, path, 1, 0, &bytes);
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_SpecificTileDirect)->Unit(benchmark::kMicrosecond);

// Installs copies of the Monaco package until `count` are installed.
void installPackages(std::size_t count) {
  const auto packages = kit().packagesManager();
  const fs::path source = MonacoKitHost::dataDir() / "packages" / "monaco";
  // Counting starts at the packages already installed, so the arguments 1, 10 and 100 grow one
  // set: if none is installed yet, 1 adds bench0, 10 adds bench1 to bench9, and 100 adds bench10
  // to bench99. The first non-zero result from addOfflineMapPackageNamed stops the loop early.
  for (std::size_t n = packages->installedOfflineMapPackages().size(); n < count; ++n) {
    const std::string name = "bench" + std::to_string(n);
    const fs::path folder = environment().root() / "downloads" / name;
    fs::create_directories(folder);
    // Each package is the four Monaco files copied under the package's own name.
    for (const char* suffix : {".tsm", ".txg", ".vxi", ".vxi.dat"}) {
      fs::copy_file(source / (std::string("monaco") + suffix), folder / (name + suffix));
    }
    if (packages->addOfflineMapPackageNamed(name, folder.string()) != 0) {
      break;
    }
  }
}

void BM_InstalledOfflineMapPackages(benchmark::State& state) {
  installPackages(static_cast<std::size_t>(state.range(0)));
  const auto packages = kit().packagesManager();
  for (auto _ : state) {
    benchmark::DoNotOptimize(packages->installedOfflineMapPackages());
  }
  // Read after the loop, this is the number actually installed, which is below the argument if an
  // add failed.
  state.counters["installed"] = static_cast<double>(packages->installedOfflineMapPackages().size());
}
BENCHMARK(BM_InstalledOfflineMapPackages)
    ->ArgName("packages")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

// Runs after the installed-packages benchmark, so once that one reached 100 packages each argument
// here finds the count already met, installs nothing and measures the same set.
void BM_OutdatedOfflineMapPackages(benchmark::State& state) {
  installPackages(static_cast<std::size_t>(state.range(0)));
  const auto packages = kit().packagesManager();
  for (auto _ : state) {
    benchmark::DoNotOptimize(packages->outdatedOfflineMapPackages());
  }
}
BENCHMARK(BM_OutdatedOfflineMapPackages)
    ->ArgName("packages")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

// Termination is measured once and registered last, since the benchmarks before it need the kit
// running.
void BM_FinalizeAtTermination(benchmark::State& state) {
  for (auto _ : state) {
    platform::Application::shared().terminate();
  }
}
BENCHMARK(BM_FinalizeAtTermination)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
