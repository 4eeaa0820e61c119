// The kit's base: its log switched off and on, the identification texts sent to
// servers, the engine record converters, the category tables and request building.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPRequestBuilder.h"
#include "TSMapsFramework/TSMaps/HTTPClient/TSRequestDataFactory.h"
#include "platform/device/LinkLevelAddress.h"
#include "platform/device/VendorIdentifier.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVendor = "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90";

// The application's folders in a scratch folder, set before anything reads them.
struct Home {
  // As a namespace-scope object it is built during static initialization, before any benchmark
  // runs, and its destructor deletes the folder at exit; the third setenv argument overwrites any
  // existing YPK_HOME.
  Home() {
    root = fs::temp_directory_path() / ("ypk-kit-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("YPK_HOME", root.c_str(), 1);
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};
Home home;

void BM_LogMessageOff(benchmark::State& state) {
  TSLogger& logger = TSLogger::sharedInstance();
  logger.setEnabled(false);
  const std::string message = "Get tile path for tile type:2";
  for (auto _ : state) {
    logger.logMessage(message, TSLogLevelDebug);
    // ClobberMemory keeps the compiler from dropping the call as having no visible effect.
    benchmark::ClobberMemory();
  }
}
// One thread against eight shows what sharing the logger costs while logging is off.
BENCHMARK(BM_LogMessageOff)->Threads(1)->Threads(8);

void BM_FormattedLogLineOff(benchmark::State& state) {
  TSLogger::sharedInstance().setEnabled(false);
  for (auto _ : state) {
    // The same line through the printf-style entry, so its format arguments are part of each call.
    tsLog(TSLogLevelDebug, "Get tile path for tile type:%d", 2);
  }
}
BENCHMARK(BM_FormattedLogLineOff)->Threads(1)->Threads(8);

// Lines written to the file per second: the callers queue 20,000 lines each and the run
// ends when the last one is in the file. The peak queue length is the most lines that
// waited at once.
void BM_LogLinesToFile(benchmark::State& state) {
  constexpr int kLinesPerThread = 20000;
  const int threads = static_cast<int>(state.range(0));
  TSLogger& logger = TSLogger::sharedInstance();
  logger.setEnabled(true);
  logger.createNewLogFile();
  const std::string message = "Requested packages list. Returned: :(monaco)";
  for (auto _ : state) {
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t) {
      callers.emplace_back([&] {
        for (int i = 0; i < kLinesPerThread; ++i) {
          logger.logMessage(message, TSLogLevelDebug);
        }
      });
    }
    for (auto& caller : callers) {
      caller.join();
    }
    // Waiting inside the loop puts draining the queue into the measured time, so the rate counts
    // lines in the file, not lines queued.
    logger.waitForQueuedLines();
  }
  logger.setEnabled(false);
  // Example: 3 iterations × 8 threads × 20000 = 480000 lines, divided by the run's real time.
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * threads * kLinesPerThread,
                         benchmark::Counter::kIsRate);
  state.counters["peak_queue"] = static_cast<double>(logger.peakQueueLength());
}
BENCHMARK(BM_LogLinesToFile)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void useVendor(bool withVendor) {
  platform::VendorIdentifier::standard().setValueForTesting(withVendor ? kVendor : "");
  platform::InterfaceListForTesting list;
  // A fixed interface list, so every run of the identifier benchmarks sees the same device.
  list.entries = {{"en0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}};
  platform::setInterfaceListForTesting(list);
}

void BM_UniqueDeployIdentifier(benchmark::State& state) {
  // Arg 1 sets kVendor and Arg 0 a blank vendor value, so the two results compare identifier
  // building with and without a vendor value.
  useVendor(state.range(0) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TSUtils::uniqueDeployIdentifier());
  }
}
BENCHMARK(BM_UniqueDeployIdentifier)
    ->ArgName("vendor")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

void BM_UrlParameters(benchmark::State& state) {
  useVendor(state.range(0) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TSUtils::urlParameters());
  }
}
BENCHMARK(BM_UrlParameters)->ArgName("vendor")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

std::map<uint32_t, VXPOIData> categoryMap(int entries) {
  std::map<uint32_t, VXPOIData> map;
  // Ids run from 10 to 9 + entries; with 500 that is 10–509, and mainCategory cycles through 0–9.
  for (int id = 10; id < 10 + entries; ++id) {
    VXPOIData data;
    data.categoryId = id;
    data.mainCategory = id % 10;
    data.textureId = 1000 + id;
    data.name = "category " + std::to_string(id);
    map.emplace(static_cast<uint32_t>(id), std::move(data));
  }
  return map;
}

// The tables are built once per process: one build, measured alone.
void BM_BuildCategoryTables(benchmark::State& state) {
  TSMapUtils::setPOIDataMapForTesting(categoryMap(500));
  for (auto _ : state) {
    TSMapUtils::createCategoriesDictionaries();
  }
}
BENCHMARK(BM_BuildCategoryTables)->Iterations(1)->Unit(benchmark::kMicrosecond);

VXMapSearchObject searchRecord(int index, int type) {
  VXMapSearchObject record;
  // The type field is fixed whatever the argument; the argument only picks the extra info, and 0
  // and 3 get none.
  record.type = 9;
  record.id = static_cast<uint64_t>(index);
  record.name = "Caf\xc3\xa9 de Paris " + std::to_string(index);
  record.parents = {{0, 3, "Monaco"}, {1, 8, "Place du Casino"}};
  record.latitude = 43.739f;
  record.longitude = 7.427f;
  // 10 + index % 500 keeps each record's category inside the ids categoryMap(500) builds.
  record.category = 10 + index % 500;
  record.packageCode = "monaco";
  if (type == 6) {
    auto info = std::make_shared<VXExtraTripAdvisorInfo>();
    info->imageUrl = "http://images.example/" + std::to_string(index) + ".jpg";
    info->ranking = "#3 of 120";
    info->url = "http://places.example/" + std::to_string(index);
    record.extraInfo = info;
  } else if (type == 8) {
    auto info = std::make_shared<VXExtraFoursquareInfo>();
    info->venueId = "v" + std::to_string(index);
    info->pictures = {{100, 100, "http://p.example/1"}, {50, 50, "http://p.example/2"}};
    info->tags = {"coffee", "wifi"};
    record.extraInfo = info;
  }
  return record;
}

// Per record of the kind: 0 plain, 3 travel guide, 6 TripAdvisor, 8 Foursquare.
void BM_SearchResult(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  std::vector<VXMapSearchObject> records;
  for (int i = 0; i < 1000; ++i) {
    records.push_back(searchRecord(i, type));
  }
  // Built here as well, so the tables exist even when this benchmark runs alone.
  TSMapUtils::createCategoriesDictionaries();
  for (auto _ : state) {
    for (const VXMapSearchObject& record : records) {
      benchmark::DoNotOptimize(TSMapUtils::searchResult(record, type));
    }
  }
  // Counts 1000 records per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_SearchResult)
    ->ArgName("type")
    ->Arg(0)
    ->Arg(3)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

void BM_PostOfHundredFormFields(benchmark::State& state) {
  useVendor(true);
  auto data = TSRequestDataFactory::requestDataWithBodyEncoding(0);
  platform::PlistDictionary fields;
  for (int i = 0; i < 100; ++i) {
    // Each value holds spaces and an "&", so the form body is built from more than plain letters
    // and digits.
    fields.emplace("field" + std::to_string(i), "value & more " + std::to_string(i));
  }
  data->setBodyInfo(fields);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        TSHTTPRequestBuilder::requestWithMethod("POST", "http://127.0.0.1:9/search", *data));
  }
}
BENCHMARK(BM_PostOfHundredFormFields)->Unit(benchmark::kMicrosecond);

}  // namespace
