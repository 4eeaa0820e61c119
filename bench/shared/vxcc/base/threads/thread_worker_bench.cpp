#include <benchmark/benchmark.h>

#include "shared/vxcc/base/threads/ThreadWorker.h"

namespace {

// What the renderer does each frame: post a batch, then wait for it to drain.
void BM_ThreadWorkerPost100AndDrain(benchmark::State& state) {
  ThreadWorker worker(1);
  int counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      worker.post([&counter] { benchmark::DoNotOptimize(++counter); });
    }
    worker.waitUntilDrained();
  }
  worker.stop();
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ThreadWorkerPost100AndDrain)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
