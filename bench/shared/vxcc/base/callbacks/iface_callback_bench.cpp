// Invocation of a registered no-op callback from several threads, through one shared
// slot (threads meet at its mutex) and through a slot per thread.

#include <benchmark/benchmark.h>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"

namespace {

using NoOpCallback = void (*)(int);

void noOp(int value) {
  benchmark::DoNotOptimize(value);
}

void BM_CallbackSharedSlot(benchmark::State& state) {
  VXCallbackRegistry& registry = VXCallbackRegistry::instance();
  if (state.thread_index() == 0) {
    registry.set(7, &noOp);
  }
  for (auto _ : state) {
    registry.invoke<NoOpCallback>(7, 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallbackSharedSlot)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_CallbackDistinctSlots(benchmark::State& state) {
  VXCallbackRegistry& registry = VXCallbackRegistry::instance();
  const std::size_t slot = static_cast<std::size_t>(state.thread_index()) * 4 % 37;
  registry.set(slot, &noOp);
  for (auto _ : state) {
    registry.invoke<NoOpCallback>(slot, 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallbackDistinctSlots)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
