/*
 * Fills a UserDefaults with 10,000 mixed values whose file lives in a temporary folder. It then
 * times synchronize on those values, and separately times constructing a UserDefaults from the
 * written file. Both benchmarks report entries and bytes per iteration, using the file's size.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/defaults/UserDefaults.h"

namespace platform {
namespace {

// Used both to fill the file and to count items processed.
constexpr int kEntries = 10000;

// A defaults file of kEntries keys in a fresh temporary folder, removed afterwards.
class DefaultsFile {
 public:
  DefaultsFile() {
    // mkdtemp rewrites the trailing Xs inside pattern in place, so the path built from pattern
    // afterwards names the folder it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "ypk-bench-XXXXXX").string();
    folder_ =
        ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path(".");
    file_ = folder_ / "Preferences" / "bench.plist";
  }
  ~DefaultsFile() {
    // Uses the error_code overload so a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::filesystem::path& path() const { return file_; }

  // Mixed values, as the application stores: texts, numbers, dates and records.
  static void fill(UserDefaults& defaults) {
    // One fixed day. Case 2 adds i seconds to it, so no two stored dates are equal.
    const PlistDate day{std::chrono::sys_days{std::chrono::year{2026} / 12 / 13}};
    for (int i = 0; i < kEntries; ++i) {
      const std::string key = "entry." + std::to_string(i);
      // Cycles through four kinds by i % 4, giving 2,500 of each. For example, i = 6 stores day +
      // 6 s and i = 7 stores a dictionary with cityid 7.
      switch (i % 4) {
        case 0:
          defaults.set(key, "value number " + std::to_string(i) + " & <more>");
          break;
        case 1:
          // Needs long long: the largest value, 9999 × 1000003 = 9,999,029,997, does not fit in 32
          // bits.
          defaults.set(key, i * 1000003LL);
          break;
        case 2:
          defaults.set(key, day + std::chrono::seconds(i));
          break;
        default:
          defaults.set(key,
                       PlistDictionary{{"cityname", "Monaco"}, {"cityid", i}, {"ratio", 0.25}});
          break;
      }
    }
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
};

void BM_SynchronizeTenThousandEntries(benchmark::State& state) {
  DefaultsFile file;
  UserDefaults defaults(file.path());
  // Filled once, outside the loop, so each iteration synchronizes the same contents. The first
  // failure skips the benchmark and stops the loop.
  DefaultsFile::fill(defaults);
  for (auto _ : state) {
    if (!defaults.synchronize()) {
      state.SkipWithError("synchronize failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  // The file size is read after the last synchronize and counted once per iteration.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(file.path())));
}
BENCHMARK(BM_SynchronizeTenThousandEntries)->Unit(benchmark::kMillisecond);

void BM_LoadTenThousandEntries(benchmark::State& state) {
  DefaultsFile file;
  {
    UserDefaults defaults(file.path());
    DefaultsFile::fill(defaults);
    defaults.synchronize();
  }
  for (auto _ : state) {
    UserDefaults loaded(file.path());
    // Looking up one key keeps the loaded object in use.
    benchmark::DoNotOptimize(loaded.contains("entry.0"));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(file.path())));
}
BENCHMARK(BM_LoadTenThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
