/*
 * Times projection and geometry helpers and fails any benchmark whose timed code allocates. The
 * helpers are GPS and Mercator conversion, two distance functions, a fast atan2 against
 * std::atan2, screen projection and unprojection, and distance to a polyline's end.
 * runWithoutAllocating cycles through a fixed list of seeded inputs, one call per iteration. It
 * compares the counting allocator's count before and after the loop. Inputs are built before the
 * call, so their allocations fall outside that count.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/Planar.h"
#include "shared/vxcc/base/projection/Projection.h"

namespace {

// 1 << 24 is 16777216. Random positions are placed relative to it.
constexpr int kEquator = 1 << 24;
constexpr std::size_t kInputs = 1024;

// Runs `body` over a ring of inputs and fails the benchmark if it allocated.
template <typename Input, typename Body>
void runWithoutAllocating(benchmark::State& state, const std::vector<Input>& inputs, Body body) {
  // Only the difference across the timed loop is checked, so setup allocations made earlier do not
  // count.
  const std::size_t before = allocationCount();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(body(inputs[i]));
    // Wraps to 0 after the last input, so any iteration count reuses the list.
    i = (i + 1) % inputs.size();
  }
  const std::size_t allocated = allocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocated);
  if (allocated != 0) {
    state.SkipWithError("the timed code allocated");
  }
}

std::vector<MercatorPosition> randomPositions(std::size_t count, int spread) {
  std::mt19937 random(77);
  std::uniform_int_distribution<int> offsets(-spread, spread);
  std::vector<MercatorPosition> positions;
  positions.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // x sits 600000 above kEquator and y 4000000 below it, each shifted by up to ±spread, so all
    // points fall in one small region.
    positions.push_back(
        {kEquator + 600000 + offsets(random), kEquator - 4000000 + offsets(random)});
  }
  return positions;
}

std::vector<vec2<double>> randomDegrees() {
  std::mt19937 random(78);
  std::uniform_real_distribution<double> longitudes(-180, 180);
  std::uniform_real_distribution<double> latitudes(-85, 85);
  std::vector<vec2<double>> degrees;
  for (std::size_t i = 0; i < kInputs; ++i) {
    degrees.push_back({longitudes(random), latitudes(random)});
  }
  return degrees;
}

void BM_GpsToMercator(benchmark::State& state) {
  runWithoutAllocating(state, randomDegrees(),
                       [](const vec2<double>& d) { return gpsToMercator(d.x, d.y); });
}
BENCHMARK(BM_GpsToMercator);

void BM_MercatorToGPS(benchmark::State& state) {
  std::vector<vec2<double>> mercator;
  for (const MercatorPosition& p : randomPositions(kInputs, 1 << 22)) {
    mercator.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  }
  runWithoutAllocating(state, mercator,
                       [](const vec2<double>& m) { return mercatorToGPS(m.x, m.y); });
}
BENCHMARK(BM_MercatorToGPS);

void BM_GeoDistanceMeters(benchmark::State& state) {
  // kInputs + 1 positions, so positions[i + 1] is still valid for the last index, 1023.
  const auto positions = randomPositions(kInputs + 1, 20000);
  std::vector<std::size_t> indexes(kInputs);
  for (std::size_t i = 0; i < kInputs; ++i) {
    indexes[i] = i;
  }
  runWithoutAllocating(state, indexes, [&](std::size_t i) {
    return geoDistanceMeters(positions[i], positions[i + 1]);
  });
}
BENCHMARK(BM_GeoDistanceMeters);

void BM_MercatorDistanceMeters(benchmark::State& state) {
  const auto positions = randomPositions(kInputs + 1, 20000);
  std::vector<std::size_t> indexes(kInputs);
  for (std::size_t i = 0; i < kInputs; ++i) {
    indexes[i] = i;
  }
  runWithoutAllocating(state, indexes, [&](std::size_t i) {
    return mercatorDistanceMeters(positions[i], positions[i + 1]);
  });
}
BENCHMARK(BM_MercatorDistanceMeters);

std::vector<vec2<float>> randomDirections() {
  std::mt19937 random(79);
  std::uniform_real_distribution<float> coordinates(-100, 100);
  std::vector<vec2<float>> directions;
  for (std::size_t i = 0; i < kInputs; ++i) {
    directions.push_back({coordinates(random), coordinates(random)});
  }
  return directions;
}

void BM_FastAtan2(benchmark::State& state) {
  runWithoutAllocating(state, randomDirections(),
                       [](const vec2<float>& d) { return FastAtan2(d.y, d.x); });
}
BENCHMARK(BM_FastAtan2);

void BM_StdAtan2(benchmark::State& state) {
  runWithoutAllocating(state, randomDirections(),
                       [](const vec2<float>& d) { return std::atan2(d.y, d.x); });
}
BENCHMARK(BM_StdAtan2);

struct Camera {
  float modelView[16];
  float projection[16];
  int viewport[4];
};

// modelView holds the -500 translation in element 14, and the viewport is 1334 by 750.
Camera typicalCamera() {
  // Looking down the -z axis from 500 units, 60 degrees field of view, near 20, far 7500.
  Camera camera{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -500, 1},
                {1.299f, 0, 0, 0, 0, 1.732f, 0, 0, 0, 0, -1.00535f, -1, 0, 0, -40.107f, 0},
                {0, 0, 1334, 750}};
  return camera;
}

std::vector<std::array<float, 3>> randomPoints(float spread, float zLow, float zHigh) {
  std::mt19937 random(80);
  std::uniform_real_distribution<float> planar(-spread, spread);
  std::uniform_real_distribution<float> depth(zLow, zHigh);
  std::vector<std::array<float, 3>> points;
  for (std::size_t i = 0; i < kInputs; ++i) {
    points.push_back({planar(random), planar(random), depth(random)});
  }
  return points;
}

void BM_ProjectToScreen(benchmark::State& state) {
  const Camera camera = typicalCamera();
  // Points lie within ±200 in x and y and ±100 in z.
  runWithoutAllocating(state, randomPoints(200, -100, 100), [&](const std::array<float, 3>& p) {
    float window[3];
    projectToScreen(p.data(), camera.modelView, camera.projection, camera.viewport, window);
    // Returning the sum keeps the projected values in use.
    return window[0] + window[1];
  });
}
BENCHMARK(BM_ProjectToScreen);

void BM_UnprojectFromScreen(benchmark::State& state) {
  const Camera camera = typicalCamera();
  runWithoutAllocating(state, randomPoints(600, 0, 1), [&](const std::array<float, 3>& p) {
    // (667, 375) is the centre of the 1334 by 750 viewport. x and y are offsets of up to ±600 from
    // it, and z is a depth from 0 to 1.
    const float window[3] = {p[0] + 667, p[1] + 375, p[2]};
    float object[3];
    unprojectFromScreen(window, camera.modelView, camera.projection, camera.viewport, object);
    return object[0] + object[1];
  });
}
BENCHMARK(BM_UnprojectFromScreen);

void BM_DistanceToPolylineEnd(benchmark::State& state) {
  std::vector<MercatorPosition> polyline = {{kEquator, kEquator - 4000000}};
  std::mt19937 random(81);
  std::uniform_int_distribution<int> steps(-300, 300);
  // Each step moves x by 150 ± 300 and y by ±300 until the polyline has 1000 points.
  while (polyline.size() < 1000) {
    polyline.push_back(
        {polyline.back().x + 150 + steps(random), polyline.back().y + steps(random)});
  }
  // Three probes taken from the polyline itself, near its start, middle and end.
  // runWithoutAllocating cycles through them.
  const std::vector<MercatorPosition> probes = {polyline[10], polyline[500], polyline[990]};
  runWithoutAllocating(state, probes, [&](const MercatorPosition& p) {
    return distanceToPolylineEnd(p, polyline.data(), polyline.size());
  });
}
BENCHMARK(BM_DistanceToPolylineEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
