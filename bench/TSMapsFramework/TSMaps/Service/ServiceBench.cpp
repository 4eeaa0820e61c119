// The kit's service over its engine. The kit starts once per process, so the start-up
// and the termination are measured once each, first and last; the others run on the
// started kit, online against the map data stand-in over a local Monaco version.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "platform/application/Application.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/interface/data/VXTileInterface.h"
#include "tools/mapdata_service/MapDataService.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kCachedRoadTile = 4;

fs::path dataDir() {
  const char* dir = std::getenv("YPK_DATA_DIR");
  return dir == nullptr ? fs::path() : fs::path(dir);
}

// A main bundle, the application's folders and a data folder holding the Monaco version,
// in a scratch folder; the stand-in serving the Monaco tree as the map data host.
struct Environment {
  Environment() {
    root = fs::temp_directory_path() / ("ypk-kit-service-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "bundle");
    fs::copy_file(fs::path(YPK_APP_RESOURCES) / "BundleInfo.plist",
                  root / "bundle" / "BundleInfo.plist");
    fs::copy(fs::path(YPK_APP_RESOURCES) / "TSMaps.bundle", root / "bundle" / "TSMaps.bundle",
             fs::copy_options::recursive);
    ::setenv("YPK_BUNDLE_DIR", (root / "bundle").c_str(), 1);
    ::setenv("YPK_HOME", (root / "home").c_str(), 1);
    fs::create_directories(caches() / "v1");
    fs::copy(dataDir() / "maps" / "v1" / "20150413", caches() / "v1" / "20150413",
             fs::copy_options::recursive);
    service = std::make_unique<standin::MapDataService>(dataDir() / "mapservice");
    service->start();
    TSServiceHosts hosts;
    hosts.mapDataHost = "127.0.0.1:" + std::to_string(service->port());
    hosts.packageHost = hosts.mapDataHost;
    TSServiceHosts::install(hosts);
    platform::VendorIdentifier::standard().setValueForTesting(
        "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90");
    platform::MainLoop::bindToCurrentThread();
  }
  ~Environment() {
    service->stop();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path caches() const { return root / "caches"; }

  fs::path root;
  std::unique_ptr<standin::MapDataService> service;
};

Environment& environment() {
  static Environment instance;
  return instance;
}

TSMapsService& kit() {
  return TSMapsService::sharedInstance();
}

void BM_StartUp(benchmark::State& state) {
  Environment& env = environment();
  bool initialised = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "LibraryInitializedNotification", [&](const platform::Notification&) { initialised = true; });
  auto settings = TSMapsInitSettings::mapsInitSettings();
  settings->setCachesPath(env.caches().string());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kit().initializeTSMapsWithAPIKey("KEY", settings);
    const auto returned = std::chrono::steady_clock::now();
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
    VX_GetSpecificTile(2, kCachedRoadTile, path, 1, 0, &bytes);
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_SpecificTileDirect)->Unit(benchmark::kMicrosecond);

// Installs copies of the Monaco package until `count` are installed.
void installPackages(std::size_t count) {
  const auto packages = kit().packagesManager();
  const fs::path source = dataDir() / "packages" / "monaco";
  for (std::size_t n = packages->installedOfflineMapPackages().size(); n < count; ++n) {
    const std::string name = "bench" + std::to_string(n);
    const fs::path folder = environment().root / "downloads" / name;
    fs::create_directories(folder);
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
  state.counters["installed"] = static_cast<double>(packages->installedOfflineMapPackages().size());
}
BENCHMARK(BM_InstalledOfflineMapPackages)
    ->ArgName("packages")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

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

void BM_FinalizeAtTermination(benchmark::State& state) {
  for (auto _ : state) {
    platform::Application::shared().terminate();
  }
}
BENCHMARK(BM_FinalizeAtTermination)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
