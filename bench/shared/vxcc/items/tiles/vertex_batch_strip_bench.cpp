#include <benchmark/benchmark.h>

#include <cstddef>

#include "shared/vxcc/items/texts/VertexBatch.h"

// One strip joined onto a batch of 64 vertices: a label's quad of 4 vertices and a longer
// strip of 64. The batch is cut back to its 64 vertices each time, keeping its storage.
namespace {

VertexBatch stripOf(int vertices) {
  VertexBatch batch;
  for (int i = 0; i < vertices; ++i) {
    const auto value = static_cast<float>(i);
    batch.positions.insert(batch.positions.end(), {value, value + 1.0f, 0.0f});
    batch.textureCoordinates.insert(batch.textureCoordinates.end(), {value * 0.1f, 1.0f});
    batch.colours.insert(batch.colours.end(), {255, 128, 0, 255});
  }
  return batch;
}

void BM_AppendStrip(benchmark::State& state) {
  const VertexBatch source = stripOf(static_cast<int>(state.range(0)));
  VertexBatch destination = stripOf(64);
  const std::size_t positions = destination.positions.size();
  const std::size_t coordinates = destination.textureCoordinates.size();
  const std::size_t colours = destination.colours.size();
  for (auto _ : state) {
    destination.positions.resize(positions);
    destination.textureCoordinates.resize(coordinates);
    destination.colours.resize(colours);
    benchmark::DoNotOptimize(VertexBatch::appendStrip(destination, source));
  }
}
BENCHMARK(BM_AppendStrip)->Arg(4)->Arg(64)->Unit(benchmark::kNanosecond);

}  // namespace
