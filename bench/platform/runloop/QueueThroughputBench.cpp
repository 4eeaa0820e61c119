#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/runloop/Dispatch.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/SerialQueue.h"

namespace {

constexpr int kTasks = 1'000'000;

// Posts the tasks from this thread while the serial queue drains them on a worker.
void SerialQueuePostAndRun(benchmark::State& state) {
  auto queue = platform::SerialQueue::create("bench.serial");
  for (auto _ : state) {
    long sum = 0;
    for (int index = 0; index < kTasks; ++index) {
      queue->async([&sum] { ++sum; });
    }
    queue->sync([] {});
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(SerialQueuePostAndRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// Posts every task first, then pumps the main loop until all have run.
void MainQueuePostThenPump(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  auto& main = platform::mainQueue();
  for (auto _ : state) {
    long sum = 0;
    for (int index = 0; index < kTasks; ++index) {
      main.async([&sum] { ++sum; });
    }
    platform::MainLoop::runUntil([&] { return sum == kTasks; }, std::chrono::minutes(5));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(MainQueuePostThenPump)->Unit(benchmark::kMillisecond)->UseRealTime();

// A worker posts while the main thread pumps, as engine callbacks reach the main queue.
void MainQueueFromWorkerWhilePumping(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  auto& main = platform::mainQueue();
  for (auto _ : state) {
    long sum = 0;
    std::thread worker([&] {
      for (int index = 0; index < kTasks; ++index) {
        main.async([&sum] { ++sum; });
      }
    });
    platform::MainLoop::runUntil([&] { return sum == kTasks; }, std::chrono::minutes(5));
    worker.join();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(MainQueueFromWorkerWhilePumping)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
