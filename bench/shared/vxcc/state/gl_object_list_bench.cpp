// Four threads queue GL names while the GL thread releases them in a loop: the cost
// of queueing one name, and the longest single release.

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/gl/GLThread.h"
#include "shared/vxcc/state/GLObjectList.h"

namespace {

// Each iteration measures two things at once: how long four threads take to queue their names, and
// the slowest single release on the GL thread while that queueing goes on.
void BM_GLObjectListQueueWhileReleasing(benchmark::State& state) {
  auto started = platform::GLThread::start();
  if (!started.ok()) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  auto gl = std::move(started).value();
  GLObjectList list;
  constexpr int kThreads = 4;
  constexpr int kNamesPerThread = 50000;
  for (auto _ : state) {
    std::atomic<bool> queueing{true};
    double worstReleaseNs = 0.0;
    // The posted job keeps releasing until the flag falls and records the slowest pass. It then
    // releases once more, so that names queued after its last timed pass are also emptied.
    gl->post([&] {
      while (queueing.load()) {
        const auto begin = std::chrono::steady_clock::now();
        list.release();
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - begin;
        worstReleaseNs = std::max(worstReleaseNs, took.count());
      }
      list.release();
    });
    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([&list, t] {
        for (int i = 0; i < kNamesPerThread; ++i) {
          // Each thread's names are distinct, for example 1,000,000 to 1,049,999 for thread 0 and
          // 2,000,000 upward for thread 1. Even values of i go to buffers and odd values to
          // textures, 25,000 of each per thread.
          const auto name = static_cast<uint32_t>(1000000 * (t + 1) + i);
          if (i % 2 == 0) {
            list.queueBuffer(name);
          } else {
            list.queueTexture(name);
          }
        }
      });
    }
    for (std::thread& worker : workers) {
      worker.join();
    }
    const std::chrono::duration<double, std::nano> queued =
        std::chrono::steady_clock::now() - begin;
    queueing.store(false);
    (void)gl->run([] { return 0; });
    // The 200,000 names share one wall time that also covers starting and joining the threads.
    state.counters["ns_per_queued_name"] = queued.count() / (kThreads * kNamesPerThread);
    state.counters["worst_release_us"] = worstReleaseNs / 1000.0;
  }
}
BENCHMARK(BM_GLObjectListQueueWhileReleasing)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
