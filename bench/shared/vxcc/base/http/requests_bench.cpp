#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "tools/standin/HttpProxyStandIn.h"
#include "tools/standin/ScriptedHttpServer.h"
#include "tools/standin/Socks5StandIn.h"

namespace {

using standin::HttpScript;
using tessara::HTTP::HttpManager;
using tessara::HTTP::HttpRequest;

constexpr int kRequests = 1000;

struct Peers {
  standin::ScriptedHttpServer origin;
  standin::HttpProxyStandIn proxy;
  standin::Socks5StandIn socks;

  Peers() {
    origin.start("127.0.0.2");
    origin.setDefaultScript(HttpScript::answer(200, "ok"));
    proxy.start("127.0.0.1");
    proxy.setReply(HttpScript::answer(200, "ok"));
    socks.start("127.0.0.1");
    HttpManager::getInstance().setOnline(true);
  }
};

Peers& peers() {
  // Heap-allocated and never deleted, so the servers stay up for every benchmark and no destructor
  // runs for them at program exit.
  static Peers* made = new Peers;
  return *made;
}

// how 0 leaves both proxies disabled, 1 enables the web proxy, and 2 enables the SOCKS proxy with
// mask 255.0.0.0. Both settings are written on every call, so the previous route is always
// replaced.
void route(int64_t how) {
  VXConnectionProxy web;
  VXConnectionProxy socks;
  socks.kind = VXConnectionProxy::kSocks;
  if (how == 1) {
    web.host = "127.0.0.1";
    web.port = peers().proxy.port();
    web.enabled = true;
  } else if (how == 2) {
    socks.host = "127.0.0.1";
    socks.port = peers().socks.port();
    socks.mask = "255.0.0.0";
    socks.enabled = true;
  }
  ServerSettings::setProxy(web);
  ServerSettings::setProxy(socks);
}

// range(0): 0 direct, 1 through the HTTP proxy, 2 through the SOCKS proxy.
void BM_SmallGets(benchmark::State& state) {
  route(state.range(0));
  const std::string url = peers().origin.url("/small");
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      HttpRequest request(1);
      if (!request.execute(url, "")) {
        state.SkipWithError("request failed");
        break;
      }
    }
  }
  route(0);
  state.SetItemsProcessed(state.iterations() * kRequests);
  // kIsRate divides the count by elapsed time and kInvert inverts that, so the counter shows
  // seconds per request.
  state.counters["mean_latency"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRequests),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SmallGets)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

class CountingDelegate : public tessara::HTTP::IHttpRequestDelegate {
 public:
  void requestCompleted(HttpRequest*) override { count(); }
  void requestFailed(HttpRequest*) override { count(); }
  // Blocks until at least total callbacks have arrived. The predicate also covers callbacks that
  // came before the wait began.
  void waitFor(int total) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_ >= total; });
  }
  // Called before each batch so waitFor counts only that batch's callbacks.
  void reset() {
    std::lock_guard lock(mutex_);
    finished_ = 0;
  }

 private:
  // Runs on request threads. Incrementing under the lock and notifying all waiters lets waitFor
  // see each new count.
  void count() {
    std::lock_guard lock(mutex_);
    ++finished_;
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  int finished_ = 0;
};

void BM_SmallGetsThroughTheManager(benchmark::State& state) {
  route(state.range(0));
  const std::string url = peers().origin.url("/queued");
  // Requests hold a raw pointer to it. waitFor ensures every callback of a batch has arrived
  // before it is reset or goes out of scope.
  CountingDelegate delegate;
  for (auto _ : state) {
    delegate.reset();
    for (int i = 0; i < kRequests; ++i) {
      auto request = std::make_shared<HttpRequest>(1);
      request->url = url;
      request->delegate = &delegate;
      HttpManager::getInstance().enqueue(request);
    }
    delegate.waitFor(kRequests);
  }
  route(0);
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_SmallGetsThroughTheManager)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
