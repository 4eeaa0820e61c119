// Feeding the floating-car-data collector: addPosition from one and from four threads while
// another thread cuts a chunk each time 181 s of 10 Hz fixes (1,810) have arrived.
// - ns per addPosition call (real time per call of one feeding thread);
// - add_p50_ns / add_p99_ns: each call timed around the collector's lock, so waiting for a
//   cut is in it;
// - cut_p99_us: the cutting step timed the same way. The trip has no server address, so
//   the recorder drops the chunk at once and the step is the cut under the collector's
//   mutex with a few short locks around it;
// - chunks: cuts made during the run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/fcd/FcdCollector.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kFixesPerChunk = 1810;
constexpr int64_t kMicrosPerChunk = 181 * 1000000LL;
// Fixes 10 m apart along a meridian, starting over after 50 km.
constexpr int64_t kFixesPerRun = 5000;

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The collector under test, its injected clock and the thread that cuts its chunks.
class FeedingRun {
 public:
  FeedingRun() {
    VXFcdInitParams parameters;
    parameters.deviceId = "bench";
    parameters.device.osName = "iOS";
    FcdSeams seams{[this] { return micros_.load(std::memory_order_relaxed); },
                   [](int low, int) { return low + 50; }};
    collector_ =
        std::make_unique<FcdCollector>(parameters, true, std::chrono::hours(1), std::move(seams));
    collector_->step();
    collector_->startTrip(1, -1);
    collector_->step();
    cutter_ = std::thread([this] { cutChunks(); });
  }

  ~FeedingRun() { stopCutting(); }

  // Ends the cutting thread and answers how long each of its cuts took.
  std::vector<double> stopCutting() {
    stopping_ = true;
    if (cutter_.joinable()) {
      cutter_.join();
    }
    return cutMicros_;
  }

  FcdCollector& collector() { return *collector_; }

  VxFcd::Location nextFix() {
    const int64_t index = fixes_.fetch_add(1, std::memory_order_relaxed);
    VxFcd::Location fix;
    fix.latitude = static_cast<float>(43.70 + static_cast<double>(index % kFixesPerRun) * 9e-5);
    fix.longitude = 7.42f;
    fix.horizontalAccuracy = 5;
    return fix;
  }

 private:
  void cutChunks() {
    int64_t cutAt = kFixesPerChunk;
    while (!stopping_) {
      if (fixes_.load(std::memory_order_relaxed) < cutAt) {
        std::this_thread::yield();
        continue;
      }
      cutAt += kFixesPerChunk;
      micros_.fetch_add(kMicrosPerChunk, std::memory_order_relaxed);
      const Clock::time_point start = Clock::now();
      collector_->step();
      cutMicros_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }

  std::atomic<int64_t> micros_{1444651402LL * 1000000};
  std::atomic<int64_t> fixes_{0};
  std::atomic<bool> stopping_{false};
  std::unique_ptr<FcdCollector> collector_;
  std::vector<double> cutMicros_;
  std::thread cutter_;
};

FeedingRun* run = nullptr;

void BM_AddPositionWhileCutting(benchmark::State& state) {
  if (state.thread_index() == 0) {
    run = new FeedingRun();
  }
  std::vector<double> callNanos;
  callNanos.reserve(1 << 20);
  for (auto _ : state) {
    const VxFcd::Location fix = run->nextFix();
    const Clock::time_point start = Clock::now();
    run->collector().addPosition(fix);
    callNanos.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  // Averaged over the feeding threads.
  state.counters["add_p50_ns"] =
      benchmark::Counter(percentile(callNanos, 0.5), benchmark::Counter::kAvgThreads);
  state.counters["add_p99_ns"] =
      benchmark::Counter(percentile(callNanos, 0.99), benchmark::Counter::kAvgThreads);
  if (state.thread_index() == 0) {
    const std::vector<double> cuts = run->stopCutting();
    state.counters["cut_p99_us"] = percentile(cuts, 0.99);
    state.counters["chunks"] = static_cast<double>(cuts.size());
    delete run;
    run = nullptr;
  }
}
BENCHMARK(BM_AddPositionWhileCutting)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
