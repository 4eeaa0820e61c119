// The tile downloader's request path from several threads: `request` and `isPending` over
// 1,000 tile names whose transfers never finish (the stand-in holds every answer), each
// asked for once beforehand, so every call merges into its pending entry. ns per call is
// 1e9 / items_per_second. Then every tile and text bucket of the compiled Monaco version
// (YPK_DATA_DIR/maps) fetched into an empty folder by four requesters at once: the time,
// and the GET count against the distinct names.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

constexpr uint32_t kVersion = 20150413;
constexpr uint32_t kNameCount = 1000;
constexpr int kThreads = 4;
constexpr int kCallsPerThread = 100000 / kThreads;

// Both HTTP executors are held on the first two transfers, so the other names stay
// queued and every call merges into a pending entry.
struct HeldDownloads {
  std::string folder = (std::filesystem::temp_directory_path() / "ypk-downloader-XXXXXX").string();
  standin::MapDataService service;
  TileDownloader downloader;
  std::vector<DownloadRequest> tiles;

  HeldDownloads() {
    if (mkdtemp(folder.data()) == nullptr) {
      std::abort();
    }
    service.script("**", standin::MapDataScript::bytes("never sent").held(), 2);
    standin::Options options;
    options.waitLimit = std::chrono::minutes(30);
    service.start(options);
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    downloader.setFolders(service.mapServerUrl() + "v1/", folder + "/");
    for (uint32_t id = 0; id < kNameCount; ++id) {
      DownloadRequest tile;
      tile.tileKey = id << 2 | 1;
      tile.name = std::to_string(kVersion) + "/" + tileCacheFilePath(tile.tileKey);
      tile.version = kVersion;
      tile.kind = kDownloadTile;
      tile.components = 2;
      tiles.push_back(tile);
      // The first ask of each name creates its transfer; the runs measure the merges.
      downloader.request(tile, 10);
    }
  }

  // Lets every transfer end (the held two arrive, the rest are not found) before the
  // downloader they report to goes.
  ~HeldDownloads() {
    service.releaseHeld();
    for (const DownloadRequest& tile : tiles) {
      while (downloader.isPending(tile.name, 255)) {
        std::this_thread::yield();
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

std::unique_ptr<HeldDownloads> held;

void holdDownloads(const benchmark::State&) {
  held = std::make_unique<HeldDownloads>();
}
void endDownloads(const benchmark::State&) {
  held.reset();
}

void BM_RequestAndIsPending(benchmark::State& state) {
  uint32_t next = static_cast<uint32_t>(state.thread_index()) * 7919u;
  for (auto _ : state) {
    const DownloadRequest& tile = held->tiles[next % kNameCount];
    held->downloader.request(tile, 10);
    benchmark::DoNotOptimize(held->downloader.isPending(tile.name, 2));
    next += 7919u;
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RequestAndIsPending)
    ->Setup(holdDownloads)
    ->Teardown(endDownloads)
    ->Threads(1)
    ->Threads(kThreads)
    ->Iterations(kCallsPerThread)
    ->UseRealTime();

// Mirrors the compiled Monaco cache in the forms the service sends: road tiles and text
// buckets as stored, place and shape tiles as their bare LZMA container (the stored form
// without its flag byte 1). Answers the relative names.
std::vector<std::string> writeWireTree(const std::filesystem::path& maps,
                                       const std::filesystem::path& wire) {
  const std::string version = std::to_string(kVersion);
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator(maps / "v1" / version / "cache", ignored)) {
    const std::string file = entry.path().filename().string();
    const std::string name = version + "/cache/" + file;
    const bool stored = file.ends_with(".rng") || file.ends_with(".tstext");
    const bool bare = file.ends_with(".sng") || file.ends_with(".spt");
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bare && !bytes.empty() && bytes[0] == 1) {
      bytes.erase(0, 1);
    } else if (!stored) {
      continue;
    }
    writeFile((wire / "v1" / name).string(), bytes.data(), bytes.size());
    names.push_back(name);
  }
  return names;
}

DownloadRequest wireRequest(const std::string& name, uint8_t component) {
  static constexpr const char* kTileSuffixes[] = {".spt", ".rng", ".sng"};
  DownloadRequest file;
  file.name = name;
  file.version = kVersion;
  file.components = component;
  file.kind = kDownloadTextBucket;
  for (uint32_t kind = 0; kind < 3; ++kind) {
    if (name.ends_with(kTileSuffixes[kind])) {
      file.kind = kDownloadTile;
      file.tileKey = static_cast<uint32_t>(std::stoul(fileNameOf(name))) << 2 | kind;
    }
  }
  return file;
}

void BM_FetchMonacoFromEmptyFolder(benchmark::State& state) {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  const std::filesystem::path maps =
      std::filesystem::path(dataDir != nullptr ? dataDir : "") / "maps";
  const std::filesystem::path wire =
      std::filesystem::temp_directory_path() / ("ypk-wire-" + std::to_string(::getpid()));
  const std::vector<std::string> names = writeWireTree(maps, wire);
  if (names.empty()) {
    state.SkipWithError("no compiled Monaco data under YPK_DATA_DIR/maps");
    return;
  }
  standin::MapDataService service(wire);
  service.start();
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  std::size_t gets = 0;
  for (auto _ : state) {
    std::string folder = (std::filesystem::temp_directory_path() / "ypk-fetch-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
      state.SkipWithError("no temporary folder");
      return;
    }
    // Leaked on purpose: its transfers may still be reported to it after the run.
    auto* downloader = new TileDownloader();
    downloader->setFolders(service.mapServerUrl() + "v1/", folder + "/");
    const std::size_t before = service.requests().size();
    std::vector<std::thread> requesters;
    for (uint8_t component : {1, 2, 4, 8}) {
      requesters.emplace_back([&, component] {
        for (const std::string& name : names) {
          const DownloadRequest file = wireRequest(name, component);
          downloader->request(file, 10);
        }
      });
    }
    for (std::thread& requester : requesters) {
      requester.join();
    }
    for (const std::string& name : names) {
      while (downloader->isPending(name, 255)) {
        std::this_thread::yield();
      }
    }
    gets = service.requests().size() - before;
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    state.ResumeTiming();
  }
  state.counters["names"] = static_cast<double>(names.size());
  state.counters["gets"] = static_cast<double>(gets);
  service.stop();
  std::error_code ignored;
  std::filesystem::remove_all(wire, ignored);
}
BENCHMARK(BM_FetchMonacoFromEmptyFolder)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
