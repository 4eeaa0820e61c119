// The pending-items file with 200 items stored: storing one more and removing it again.
// Each call rewrites the whole file under the process-wide lock.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "maptools/catalog/TSTMapsObject.h"
#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTDownloadObjectHelper.h"

namespace {

constexpr int kStored = 200;

struct StoredItems {
  // YPK_HOME is pointed at the temporary folder before anything is stored.
  StoredItems() : folder("pending-items") {
    ::setenv("YPK_HOME", folder.path().c_str(), 1);
    std::string json = R"({"version": "20150413", "xmlVersion": "1", "packages": [)";
    // The loop runs kStored + 1 times. The 201st package becomes `extra` and is popped, so exactly
    // 200 items are stored and `extra` is not.
    for (int i = 0; i <= kStored; ++i) {
      const std::string code = "city" + std::to_string(i);
      json += (i == 0 ? "" : ",") + std::string(R"({"packageCode": ")") + code +
              R"(", "type": 1, "file": "package/)" + code + R"(.tsm", "tsmsize": 1048576,)" +
              R"( "size": 1114112, "nbzip": "package/nb_files/)" + code + R"(.zip",)" +
              R"( "texture": {"file": "package/textures/)" + code + R"(.txg", "size": 262144},)" +
              R"( "languages": [{"lngCode": "en", "tlName": "City )" + std::to_string(i) +
              R"("}, {"lngCode": "fr", "tlName": "Ville )" + std::to_string(i) + R"("}]})";
    }
    json += "]}";
    const auto catalog = TSTMapsObject::convertFromJSON(json);
    for (const auto& package : catalog->packages()) {
      items.push_back(TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(package));
    }
    extra = items.back();
    items.pop_back();
    TSTDownloadManager::storeDownloadObjects(items);
  }
  BenchFolder folder;
  std::vector<TSTDownloadManager::Item> items;
  TSTDownloadManager::Item extra;
};

// A single instance is built on first use and shared by both benchmarks, and its folder lives
// until the process exits.
StoredItems& stored() {
  static StoredItems instance;
  return instance;
}

void BM_StoreOneMore(benchmark::State& state) {
  StoredItems& all = stored();
  for (auto _ : state) {
    TSTDownloadManager::storeDownloadObjects({all.extra});
    // Only the store is timed. The untimed removal brings the list back to 200, so every iteration
    // starts from the same file.
    state.PauseTiming();
    TSTDownloadManager::removeDownloadObjects({all.extra});
    state.ResumeTiming();
  }
  // Both benchmarks must leave the file as they found it, or the later one measures a different
  // list.
  const auto list = TSTDownloadManager::storedDownloadObjects();
  if (!list || list->size() != static_cast<std::size_t>(kStored)) {
    state.SkipWithError("the stored list changed");
  }
}
BENCHMARK(BM_StoreOneMore)->Unit(benchmark::kMicrosecond);

void BM_RemoveOne(benchmark::State& state) {
  StoredItems& all = stored();
  for (auto _ : state) {
    // This mirrors BM_StoreOneMore: the untimed store puts the item back so that only the removal
    // is measured.
    state.PauseTiming();
    TSTDownloadManager::storeDownloadObjects({all.extra});
    state.ResumeTiming();
    TSTDownloadManager::removeDownloadObjects({all.extra});
  }
}
BENCHMARK(BM_RemoveOne)->Unit(benchmark::kMicrosecond);

}  // namespace
