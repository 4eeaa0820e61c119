/*
 * Runs indexed work on a fixed number of threads, the caller's included. An atomic counter hands
 * out indexes, so each index runs once on whichever thread claims it next.
 */
#include "tools/mapc/compile/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace mapc {

WorkerThreads::WorkerThreads(unsigned threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

void WorkerThreads::forEach(size_t count, const std::function<void(size_t)>& work) const {
  std::atomic<size_t> next{0};
  const auto drain = [&] {
    for (size_t i = next++; i < count; i = next++) {
      work(i);
    }
  };
  // The caller drains too, so one fewer helper is started; with 8 threads and 3 pieces, two
  // helpers join the caller, and a count of 0 starts none.
  const size_t helpers = std::min<size_t>(threads_, count) - (count > 0 ? 1 : 0);
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) {
    threads.emplace_back(drain);
  }
  drain();
  for (std::thread& thread : threads) {
    thread.join();
  }
}

}  // namespace mapc
