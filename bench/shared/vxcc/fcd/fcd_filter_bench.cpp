// The privacy filter over 10,000 positions, and the cut of a chunk of 181 s at 10 Hz
// (1,810 positions and 18,100 barometer samples).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "shared/vxcc/fcd/FcdChunkCut.h"
#include "shared/vxcc/fcd/TripPrivacyFilter.h"

namespace {

constexpr int kPositions = 10000;
constexpr double kMetresPerDegree = 111226.0;
constexpr double kLatitude = 43.73;
constexpr double kLongitude = 7.42;

VxFcd::Location placed(double north, double east, float time) {
  VxFcd::Location location;
  location.latitude = static_cast<float>(kLatitude + north / kMetresPerDegree);
  location.longitude = static_cast<float>(
      kLongitude + east / (kMetresPerDegree * std::cos(kLatitude * 0.0174532925)));
  location.horizontalAccuracy = 5;
  location.time = time;
  return location;
}

// Laps of 30 m around the first position, 6 m apart: no two positions are 70 m apart, so
// neither end is ever reached and every position runs the whole distance test.
std::vector<VxFcd::Location> circling(int count) {
  std::vector<VxFcd::Location> positions = {placed(0, 0, 0.0f)};
  for (int i = 1; i < count; ++i) {
    const double angle = i * 0.2;
    positions.push_back(
        placed(30.0 * std::cos(angle), 30.0 * std::sin(angle), static_cast<float>(i) * 0.1f));
  }
  return positions;
}

// A straight drive north, one position every `spacing` metres and tenth of a second.
std::vector<VxFcd::Location> straight(int count, double spacing) {
  std::vector<VxFcd::Location> positions;
  for (int i = 0; i < count; ++i) {
    positions.push_back(placed(i * spacing, 0.0, static_cast<float>(i) * 0.1f));
  }
  return positions;
}

// Distances of 199 m.
TripPrivacyFilter farthestFilter() {
  return TripPrivacyFilter(false,
                           FcdSeams{[] { return int64_t{0}; }, [](int, int high) { return high; }});
}

void perPosition(benchmark::State& state, int positions) {
  state.counters["per_position"] = benchmark::Counter(
      positions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AcknowledgePosition(benchmark::State& state) {
  const std::vector<VxFcd::Location> positions = circling(kPositions);
  for (auto _ : state) {
    TripPrivacyFilter filter = farthestFilter();
    for (const VxFcd::Location& position : positions) {
      filter.acknowledgePosition(position);
    }
    benchmark::DoNotOptimize(filter.isStartPrivacyAchieved());
  }
  perPosition(state, kPositions);
}
BENCHMARK(BM_AcknowledgePosition);

// Argument 0: a drive whose end zone is its last 20 positions; 1: laps that never leave it,
// so the walk tests every position.
void BM_CutEnd(benchmark::State& state) {
  const std::vector<VxFcd::Location> batch =
      state.range(0) == 0 ? straight(kPositions, 10.0) : circling(kPositions);
  const TripPrivacyFilter filter = farthestFilter();
  std::vector<VxFcd::Location> positions;
  std::vector<VxFcd::Location> heldBack;
  for (auto _ : state) {
    state.PauseTiming();
    positions = batch;
    heldBack.clear();
    state.ResumeTiming();
    filter.cutEnd(positions, heldBack);
    benchmark::DoNotOptimize(heldBack.data());
  }
  perPosition(state, kPositions);
}
BENCHMARK(BM_CutEnd)->Arg(0)->Arg(1);

void BM_CutChunkOf181Seconds(benchmark::State& state) {
  FcdChunkLists recorded;
  // 10 m/s sampled at 10 Hz, the barometer at 100 Hz.
  recorded.positions = straight(1810, 1.0);
  for (int i = 0; i < 18100; ++i) {
    recorded.barometer.push_back(VxFcd::BarometerData{1.5f, static_cast<float>(i) * 0.01f});
  }
  const TripPrivacyFilter filter = farthestFilter();
  FcdChunkLists lists;
  for (auto _ : state) {
    state.PauseTiming();
    lists = recorded;
    state.ResumeTiming();
    cutChunk(lists, filter);
    benchmark::DoNotOptimize(lists.positionsToSend.data());
  }
  state.counters["sent_positions"] = static_cast<double>(lists.positionsToSend.size());
  state.counters["sent_barometer"] = static_cast<double>(lists.barometerToSend.size());
}
BENCHMARK(BM_CutChunkOf181Seconds)->Unit(benchmark::kMicrosecond);

}  // namespace
