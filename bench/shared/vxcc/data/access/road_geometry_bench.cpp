// The road geometry queries of map access at 1,000 points over the compiled Monaco data
// (YPK_DATA_DIR/maps): latency percentiles per call and road tile decodes per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/access/RoadGeometry.h"
#include "shared/vxcc/data/access/RoadSearch.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kAllComponents = 255;
// Each iteration makes one call per point, so Iterations(3) gives 3,000 timed calls.
constexpr std::size_t kPointCount = 1000;
constexpr int32_t kLevels = 5;

// Map access over a private copy of the Monaco version, built once per process.
struct MonacoAccess {
  fs::path folder;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::vector<MercatorPosition> points;

  // Without the meta folder, access stays null and folder stays empty; timePerPoint then skips and
  // the destructor leaves the disk alone.
  MonacoAccess() {
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    const fs::path source = fs::path(dataDir != nullptr ? dataDir : "") / "maps/v1/20150413";
    if (!fs::is_directory(source / "meta")) {
      return;
    }
    folder = fs::temp_directory_path() / ("ypk-road-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "data/v1");
    // The whole version folder is copied, so reads and writes go to the private copy only.
    fs::copy(source, folder / "data/v1/20150413", fs::copy_options::recursive);
    VXInitParameters parameters;
    parameters.dataPaths[0] = (folder / "data").string();
    parameters.preinstalledMapsPath = (folder / "bundle").string();
    access = std::make_unique<MapAccess>(parameters, 0, registry);
    // Seeded points over the extract's box (7.349,43.71 - 7.491,43.77), land and sea.
    const vec2<double> southWest = gpsToMercator(7.349, 43.71);
    const vec2<double> northEast = gpsToMercator(7.491, 43.77);
    // A fixed seed gives the same 1,000 points on every run.
    std::mt19937 random(20150413);
    std::uniform_real_distribution<double> xs(southWest.x, northEast.x);
    std::uniform_real_distribution<double> ys(northEast.y, southWest.y);
    for (std::size_t i = 0; i < kPointCount; ++i) {
      // Coordinates are truncated toward zero to whole map units.
      points.push_back({static_cast<int32_t>(xs(random)), static_cast<int32_t>(ys(random))});
    }
  }
  ~MonacoAccess() {
    std::error_code ignored;
    if (!folder.empty()) {
      fs::remove_all(folder, ignored);
    }
  }
};

MonacoAccess& monaco() {
  // A function-local static: built on first call and destroyed at exit, which removes the copy.
  static MonacoAccess instance;
  return instance;
}

// Runs `call` once per point per iteration and reports the per-call percentiles.
template <typename Call>
void timePerPoint(benchmark::State& state, Call call) {
  MonacoAccess& data = monaco();
  if (!data.access) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  // Samples gather over all iterations: with 3,000 of them, p50 is sorted index 1,500 and p99
  // index 2,970.
  std::vector<double> micros;
  for (auto _ : state) {
    for (const MercatorPosition& point : data.points) {
      // Each call is timed alone, so the loop's bookkeeping counts in the benchmark time but not
      // in the percentiles.
      const auto start = std::chrono::steady_clock::now();
      call(*data.access, point);
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  // Items are single calls, not iterations.
  state.SetItemsProcessed(static_cast<int64_t>(micros.size()));
}

// Decodes per call: every road tile fetch that the cache does not answer decodes one tile.
double decodesPerCall(const std::function<std::size_t(MapAccess&, MercatorPosition)>& count) {
  MonacoAccess& data = monaco();
  // Runs after the timed loop; callers check monaco().access first, since count uses the access.
  std::size_t decodes = 0;
  for (const MercatorPosition& point : data.points) {
    decodes += count(*data.access, point);
  }
  // 2,400 decodes over 1,000 points gives 2.4.
  return static_cast<double>(decodes) / static_cast<double>(data.points.size());
}

void BM_GetRoadTilesAround100m(benchmark::State& state) {
  SegmentsByDistance found;
  std::set<uint32_t> missing;
  // found and missing live outside the lambda and are not cleared between calls.
  timePerPoint(state, [&](MapAccess& access, MercatorPosition p) {
    benchmark::DoNotOptimize(access.getRoadTilesAround(0, p.x, p.y, found, kLevels, 100.0f, 1,
                                                       &missing, kAllComponents, nullptr));
  });
  if (monaco().access) {
    // Every tile of the query box is fetched and decoded on every call.
    state.counters["decodes_per_call"] = decodesPerCall([](MapAccess& access, MercatorPosition p) {
      // The same square as the timed call: 100 metres converted to map units at the point's y,
      // queried over levels 1 to kLevels.
      const float radius = metresToMapUnits(p.y, 100.0f);
      std::vector<uint32_t> ids;
      access.getRoadsTree(0).query(
          {static_cast<int32_t>(p.x - radius), static_cast<int32_t>(p.y - radius),
           static_cast<int32_t>(p.x + radius), static_cast<int32_t>(p.y + radius)},
          1, kLevels, ids);
      return ids.size();
    });
  }
}
BENCHMARK(BM_GetRoadTilesAround100m)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GetRoadTilesAroundPosition(benchmark::State& state) {
  std::vector<SegmentForMatching> matching;
  std::vector<RoadPointRecord> records;
  timePerPoint(state, [&](MapAccess& access, MercatorPosition p) {
    // The outputs are cleared so every call starts empty.
    matching.clear();
    records.clear();
    // A square of 600 units a side centred on the point.
    const TileBox box{p.x - 300, p.y - 300, p.x + 300, p.y + 300};
    benchmark::DoNotOptimize(access.getRoadTilesAroundPosition(0, box, p.x, p.y, 30.0f, matching,
                                                               records, kLevels, kAllComponents));
  });
}
BENCHMARK(BM_GetRoadTilesAroundPosition)->Unit(benchmark::kMillisecond)->Iterations(3);

// The estimated memory of an average Monaco road tile, as the road tile map weighs it.
uint64_t averageRoadTileWeight(MapAccess& access) {
  std::vector<uint32_t> ids;
  // Queries only coordinates from 0 to INT32_MAX at levels 1 to 5, averaging over the tiles that
  // load; no tiles gives 0.
  access.getRoadsTree(0).query({0, 0, INT32_MAX, INT32_MAX}, 1, kLevels, ids);
  uint64_t total = 0;
  uint64_t tiles = 0;
  for (const uint32_t id : ids) {
    if (std::shared_ptr<RoadTile> tile = access.getRoadTile(0, id, kAllComponents, 0)) {
      total += RoadTileWeight()(tile);
      ++tiles;
    }
  }
  return tiles != 0 ? total / tiles : 0;
}

// Argument: the caller's cache capacity in average road tiles (0 keeps only the last one).
void BM_FindNearestRoad(benchmark::State& state) {
  // Capacity is tiles times the average weight: an average of 40,000 with Arg(64) gives 2,560,000,
  // while Arg(0) or missing data gives 0; the product is narrowed to uint32_t below.
  const uint64_t capacity = monaco().access ? static_cast<uint64_t>(state.range(0)) *
                                                  averageRoadTileWeight(*monaco().access)
                                            : 0;
  // Kept across every call and iteration, so later points can hit tiles loaded for earlier ones.
  RoadTileMap cache(static_cast<uint32_t>(capacity));
  int32_t classValue = 0;
  uint32_t textId = 0;
  uint32_t word = 0;
  timePerPoint(state, [&](MapAccess& access, MercatorPosition p) {
    benchmark::DoNotOptimize(
        access.findNearestRoad(0, p, classValue, textId, word, cache, kAllComponents));
  });
  if (monaco().access) {
    // A fresh map of the same capacity, so the count starts cold and only misses count as decodes.
    RoadTileMap counted(static_cast<uint32_t>(capacity));
    state.counters["decodes_per_call"] = decodesPerCall([&](MapAccess& access, MercatorPosition p) {
      std::size_t decodes = 0;
      const TileIndexTree& roads = access.getRoadsTree(0);
      const RoadTreeQuery query = [&](const TileBox& box, std::vector<uint32_t>& ids) {
        roads.query(box, 1, kLevels, ids);
      };
      const RoadTileFetch fetch = [&](uint32_t id) -> std::shared_ptr<const RoadTile> {
        // A hit returns without counting; a miss fetches, counts and inserts, so the capacity
        // decides how many later points hit.
        if (std::shared_ptr<RoadTile> cached = counted.find(id, true)) {
          return cached;
        }
        ++decodes;
        std::shared_ptr<RoadTile> tile = access.getRoadTile(0, id, kAllComponents, 0);
        if (tile) {
          counted.insert(id, tile);
        }
        return tile;
      };
      NearestRoad nearest;
      findNearestNamedRoad(p, query, fetch, access.getAttributes(0), nearest);
      return decodes;
    });
    // The timed cache's size after all calls, showing what the capacity held.
    state.counters["cached_tiles"] = static_cast<double>(cache.size());
  }
}
BENCHMARK(BM_FindNearestRoad)->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
