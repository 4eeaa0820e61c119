#pragma once

// A hot path measured against the plain reference that does the same job, as a ratio
// (ours / reference; above 1 means ours is slower). Each iteration runs both, taking turns
// at going first, so that both meet the same machine load and the same cache state; a run
// on a busy machine still gives a fair ratio. Register with ->UseManualTime(): the
// iteration time is ours, and the counters show the reference's mean time and the median
// of the per-iteration ratios. Each side runs once untimed first, so that a slow job measured
// in few iterations is not timed on a cold start (first-touch memory, empty caches).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// `ours` and `reference` run the job once each and answer whether it succeeded.
template <typename Ours, typename Reference>
void measurePair(benchmark::State& state, Ours&& ours, Reference&& reference) {
  using Clock = std::chrono::steady_clock;
  auto timed = [](auto& job, double& seconds) {
    const auto start = Clock::now();
    const bool ok = job();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok;
  };
  if (!ours() || !reference()) {
    state.SkipWithError("a side of the pair failed");
    return;
  }
  std::vector<double> ratios;
  double referenceTotal = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double oursSeconds = 0;
    double referenceSeconds = 0;
    const bool ok = oursFirst ? timed(ours, oursSeconds) && timed(reference, referenceSeconds)
                              : timed(reference, referenceSeconds) && timed(ours, oursSeconds);
    if (!ok) {
      state.SkipWithError("a side of the pair failed");
      break;
    }
    oursFirst = !oursFirst;
    state.SetIterationTime(oursSeconds);
    referenceTotal += referenceSeconds;
    ratios.push_back(oursSeconds / std::max(referenceSeconds, 1e-9));
  }
  if (ratios.empty()) {
    return;
  }
  const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
  std::nth_element(ratios.begin(), middle, ratios.end());
  state.counters["ratio"] = *middle;
  state.counters["reference_ms"] = referenceTotal * 1e3 / static_cast<double>(ratios.size());
}
