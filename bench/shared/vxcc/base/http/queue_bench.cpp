/*
 * Measures the cost of one HttpManager::enqueue call on a queue that already holds a given number
 * of requests, with priority sorting on or off. First, two requests to a gated path on a local
 * scripted server are enqueued, and the code waits until the server holds both. Later requests
 * therefore stay queued. Pre-built requests are then enqueued, one per timed iteration. Afterwards
 * the manager goes offline, the gate is released, the server is stopped and sorting is switched
 * back on.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "tools/standin/ScriptedHttpServer.h"

namespace {

using standin::HttpScript;
using tessara::HTTP::HttpManager;
using tessara::HTTP::HttpRequest;

// range(0): requests already pending; range(1): sorting on (1) or off (0). Both executors
// are held on a gated path while the queue fills, so nothing leaves it.
void BM_Enqueue(benchmark::State& state) {
  standin::ScriptedHttpServer origin;
  origin.start("127.0.0.2");
  HttpScript gated = HttpScript::answer(200, "held");
  gated.mode = HttpScript::Mode::kGated;
  origin.setScript("/gate", gated);
  HttpManager& manager = HttpManager::getInstance();
  manager.setOnline(true);
  HttpManager::setSortByPriority(state.range(1) == 1);
  for (int i = 0; i < 2; ++i) {
    auto hold = std::make_shared<HttpRequest>(1);
    hold->url = origin.url("/gate");
    manager.enqueue(hold);
  }
  // Until both are held, an executor could still take queued requests and change the queue length
  // being measured.
  origin.waitUntilHeld("/gate", 2);

  std::vector<std::shared_ptr<HttpRequest>> requests;
  const auto pending = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < pending; ++i) {
    auto request = std::make_shared<HttpRequest>(1);
    request->url = origin.url("/never");
    // Priorities cycle through 1 to 100, so with sorting on, new entries land at varied positions.
    request->priority = static_cast<int16_t>(1 + i % 100);
    manager.enqueue(request);
    requests.push_back(request);
  }
  std::vector<std::shared_ptr<HttpRequest>> extra;
  // Built before timing so that each iteration measures only the enqueue. max_iterations is the
  // fixed Iterations(1000) count.
  extra.reserve(static_cast<std::size_t>(state.max_iterations));
  for (int64_t i = 0; i < state.max_iterations; ++i) {
    auto request = std::make_shared<HttpRequest>(1);
    request->url = origin.url("/never");
    request->priority = static_cast<int16_t>(1 + i % 100);
    extra.push_back(request);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    manager.enqueue(extra[next++]);
  }
  // Going offline drains the queue; the held executors then end their requests.
  manager.setOnline(false);
  origin.releaseGate("/gate", 2);
  // Gives the released executors time to finish their requests before the server stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  origin.stop();
  HttpManager::setSortByPriority(true);
}
BENCHMARK(BM_Enqueue)
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->Iterations(1000)
    ->Unit(benchmark::kNanosecond);

}  // namespace
