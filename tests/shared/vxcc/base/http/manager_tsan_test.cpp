#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/http/HttpDownloads.h"
#include "tests/shared/vxcc/base/http/http_test_support.h"
#include "tests/shared/vxcc/base/http/recording_delegate.h"

namespace {

using standin::HttpScript;
using tessara::HTTP::startHttpDownload;
using tessara::HTTP::startPackageDownload;

class HttpManagerTest : public HttpTest {
 protected:
  // Sort order and back-off step are static manager settings, so they are reset here or the next
  // test would inherit them.
  void TearDown() override {
    HttpManager::setSortByPriority(true);
    HttpManager::setBackOffStepForTesting(HttpManager::kBackOffStep);
    HttpTest::TearDown();
  }

  // Each request is tagged with its path, which is how reports are matched back to requests.
  std::shared_ptr<HttpRequest> request(const std::string& path, int retries, int16_t priority = 1) {
    auto made = std::make_shared<HttpRequest>(retries);
    made->url = origin.url(path);
    made->tag = path;
    made->priority = priority;
    made->delegate = &delegate;
    return made;
  }

  // Holds both executors on gated paths until released.
  void holdBothWorkers() {
    HttpScript gated = HttpScript::answer(200, "gate");
    gated.mode = HttpScript::Mode::kGated;
    origin.setScript("/gate", gated);
    ASSERT_TRUE(HttpManager::getInstance().enqueue(request("/gate", 1)));
    ASSERT_TRUE(HttpManager::getInstance().enqueue(request("/gate", 1)));
    // Returns once the origin holds both /gate requests, so anything enqueued afterwards stays
    // queued until a gate is released.
    origin.waitUntilHeld("/gate", 2);
  }

  // Lists the served paths in arrival order, leaving out the gate requests.
  std::vector<std::string> servedTargets() const {
    std::vector<std::string> targets;
    for (const auto& raw : origin.requests()) {
      if (raw.target() != "/gate") {
        targets.push_back(raw.target());
      }
    }
    return targets;
  }

  RecordingDelegate delegate;
};

// With three tries allowed, the 500 is retried to the limit and fails. The 404 is tried once and
// reported cancelled with kHttpStatus. The flaky path fails twice and succeeds on its third hit.
TEST_F(HttpManagerTest, RetriesAsOftenAsAllowedAndReportsOnce) {
  origin.setScript("/always500", HttpScript::answer(500, "no"));
  origin.setScript("/missing", HttpScript::answer(404, "no"));
  HttpScript flaky = HttpScript::answer(200, "at last");
  flaky.failures = 2;
  origin.setScript("/flaky", flaky);
  HttpManager& manager = HttpManager::getInstance();
  ASSERT_TRUE(manager.enqueue(request("/always500", 3)));
  ASSERT_TRUE(manager.enqueue(request("/missing", 3)));
  ASSERT_TRUE(manager.enqueue(request("/flaky", 3)));
  ASSERT_TRUE(delegate.waitFor(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no late extra reports
  const auto reports = delegate.reports();
  ASSERT_EQ(reports.size(), 3u);
  for (const auto& report : reports) {
    if (report.tag == "/always500") {
      EXPECT_FALSE(report.completed);
      EXPECT_EQ(origin.hits("/always500"), 3);
    } else if (report.tag == "/missing") {
      EXPECT_FALSE(report.completed);
      EXPECT_TRUE(report.cancelled);
      EXPECT_EQ(report.status, 404);
      EXPECT_EQ(report.error, HttpRequest::kHttpStatus);
      EXPECT_EQ(origin.hits("/missing"), 1);
    } else {
      EXPECT_TRUE(report.completed);
      EXPECT_EQ(origin.hits("/flaky"), 3);
    }
  }
}

TEST_F(HttpManagerTest, AfterTenFailuresEveryRetryWaitsAtLeastASecond) {
  origin.setScript("/down", HttpScript::answer(500, "down"));
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(HttpManager::getInstance().enqueue(request("/down", 12)));
  ASSERT_TRUE(delegate.waitFor(1));
  // Failures 10 and 11 each cost a back-off of one second before the next attempt.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1900));
  EXPECT_EQ(origin.hits("/down"), 12);
}

TEST_F(HttpManagerTest, TheFailureCountStopsAt30SoTheBackOffStopsGrowing) {
  // A 1 ms step keeps 45 failures quick. The count stops at kMaxFailureCount rather than 45, and
  // one success resets it to 0.
  HttpManager::setBackOffStepForTesting(std::chrono::milliseconds(1));
  origin.setScript("/down", HttpScript::answer(500, "down"));
  ASSERT_TRUE(HttpManager::getInstance().enqueue(request("/down", 45)));
  ASSERT_TRUE(delegate.waitFor(1));
  EXPECT_EQ(origin.hits("/down"), 45);
  EXPECT_EQ(HttpManager::getInstance().failureCount(), HttpManager::kMaxFailureCount);
  origin.setScript("/up", HttpScript::answer(200, "up"));
  ASSERT_TRUE(HttpManager::getInstance().enqueue(request("/up", 1)));
  ASSERT_TRUE(delegate.waitFor(2));
  EXPECT_EQ(HttpManager::getInstance().failureCount(), 0);
}

// A request already marked done is reported completed without the origin accepting a connection.
TEST_F(HttpManagerTest, ARequestAlreadyDoneIsReportedWithoutTraffic) {
  auto done = request("/done", 1);
  done->done = true;
  ASSERT_TRUE(HttpManager::getInstance().enqueue(done));
  ASSERT_TRUE(delegate.waitFor(1));
  EXPECT_TRUE(delegate.reports()[0].completed);
  EXPECT_EQ(origin.connectionsAccepted(), 0);
}

TEST_F(HttpManagerTest, NeverMoreThanTwoRequestsAtOnce) {
  // Close-delimited: a client sees the end of a body only after the stand-in closed the
  // connection, so the stand-in's count of open connections is exact.
  HttpScript slow = HttpScript::slow("slow body", 3, std::chrono::milliseconds(20));
  slow.pieces[0] = "HTTP/1.0 200 OK\r\n\r\n";
  origin.setDefaultScript(slow);
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(HttpManager::getInstance().enqueue(request("/slow" + std::to_string(i), 1)));
  }
  ASSERT_TRUE(delegate.waitFor(6));
  EXPECT_LE(origin.maxOpenConnections(), 2);
  // The first check bounds concurrency; this one proves both executors did run at once.
  EXPECT_EQ(origin.maxOpenConnections(), 2);
}

TEST_F(HttpManagerTest, QueuedRequestsRunByPriorityOrInArrivalOrder) {
  origin.setDefaultScript(HttpScript::answer(200, "p"));
  for (const bool sorted : {true, false}) {
    HttpManager::setSortByPriority(sorted);
    holdBothWorkers();
    HttpManager& manager = HttpManager::getInstance();
    // Equal priorities keep their order of arrival.
    const std::vector<std::pair<std::string, int16_t>> queued = {
        {"/p1", 1}, {"/p5", 5}, {"/q5", 5}, {"/p3", 3}, {"/r5", 5}, {"/s5", 5}};
    for (const auto& [path, priority] : queued) {
      ASSERT_TRUE(manager.enqueue(request(path, 1, priority)));
    }
    const std::size_t before = delegate.reports().size();
    // One released gate frees one executor, which serves all six queued requests in turn while the
    // other stays held. The served order is therefore the queue order, and 1 + 6 reports confirm
    // it before the second gate opens.
    origin.releaseGate("/gate", 1);
    ASSERT_TRUE(delegate.waitFor(before + 1 + queued.size()));
    origin.releaseGate("/gate", 1);
    ASSERT_TRUE(delegate.waitFor(before + 2 + queued.size()));
    // Sorted order is highest priority first with ties kept in arrival order (the three 5s, then
    // 3, then 1). Unsorted order is plain arrival order.
    const std::vector<std::string> expected =
        sorted ? std::vector<std::string>{"/p5", "/q5", "/r5", "/s5", "/p3", "/p1"}
               : std::vector<std::string>{"/p1", "/p5", "/q5", "/p3", "/r5", "/s5"};
    const auto served = servedTargets();
    ASSERT_GE(served.size(), queued.size());
    EXPECT_EQ(std::vector<std::string>(served.end() - static_cast<std::ptrdiff_t>(queued.size()),
                                       served.end()),
              expected)
        << (sorted ? "sorted" : "unsorted");
  }
}

TEST_F(HttpManagerTest, TheSameRequestTwiceIsServedOnceWithItsPriorityRaised) {
  origin.setDefaultScript(HttpScript::answer(200, "once"));
  holdBothWorkers();
  auto twice = request("/twice", 1, 7);
  HttpManager& manager = HttpManager::getInstance();
  ASSERT_TRUE(manager.enqueue(twice));
  // Enqueuing the same waiting request again adds no second entry but raises its priority from 7
  // to 8. The priority is read under the manager's queue mutex.
  ASSERT_TRUE(manager.enqueue(twice));
  {
    std::lock_guard lock(manager.queueMutex());
    EXPECT_EQ(twice->priority, 8);
  }
  origin.releaseGate("/gate", 2);
  // Three reports are expected: the two gates and a single /twice.
  ASSERT_TRUE(delegate.waitFor(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(origin.hits("/twice"), 1);
  EXPECT_EQ(delegate.reports().size(), 3u);
}

// An owner destroyed while its requests run or wait: the manager must not report to it.
// Under AddressSanitizer a late report to the freed delegate is a use after free.
TEST_F(HttpManagerTest, ADetachedDelegateIsNeverReportedToAgain) {
  HttpScript gated = HttpScript::answer(200, "gate");
  gated.mode = HttpScript::Mode::kGated;
  origin.setScript("/gate", gated);
  origin.setDefaultScript(HttpScript::answer(200, "ok"));
  HttpManager& manager = HttpManager::getInstance();
  auto doomed = std::make_unique<RecordingDelegate>();
  const auto running = request("/gate", 1);
  running->delegate = doomed.get();
  ASSERT_TRUE(manager.enqueue(running));
  ASSERT_TRUE(manager.enqueue(request("/gate", 1)));
  origin.waitUntilHeld("/gate", 2);
  const auto queued = request("/queued", 1);
  queued->delegate = doomed.get();
  ASSERT_TRUE(manager.enqueue(queued));

  // detach must mark the running request cancelled and drop the queued one, so the freed delegate
  // is never called. Only the fixture's delegate hears, from the second gate and /after.
  manager.detach(doomed.get());
  doomed.reset();
  EXPECT_TRUE(running->cancelled);
  origin.releaseGate("/gate", 2);
  ASSERT_TRUE(manager.enqueue(request("/after", 1)));
  ASSERT_TRUE(delegate.waitFor(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no late reports
  EXPECT_EQ(delegate.reports().size(), 2u);
  EXPECT_EQ(origin.hits("/queued"), 0);
}

// A delegate that stays in its report until let go.
class HeldDelegate : public tessara::HTTP::IHttpRequestDelegate {
 public:
  // Spins inside the report until release is set, holding an executor in a delegate call. Both
  // flags are atomic because different threads write and read them.
  void requestCompleted(HttpRequest* /*request*/) override {
    entered = true;
    while (!release) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void requestFailed(HttpRequest* request) override { requestCompleted(request); }

  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
};

TEST_F(HttpManagerTest, DetachWaitsForAReportUnderWay) {
  origin.setScript("/ok", HttpScript::answer(200, "ok"));
  HeldDelegate held;
  const auto made = request("/ok", 1);
  made->delegate = &held;
  ASSERT_TRUE(HttpManager::getInstance().enqueue(made));
  for (int i = 0; i < 3000 && !held.entered; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held.entered);
  std::atomic<bool> detached{false};
  // detach runs on another thread while the report is held. After 100 ms it must still be blocked,
  // and it returns once the report is let go.
  std::thread owner([&] {
    HttpManager::getInstance().detach(&held);
    detached = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(detached);
  held.release = true;
  owner.join();
  EXPECT_TRUE(detached);
}

TEST_F(HttpManagerTest, GoingOfflineFailsEverythingInFlightAndQueued) {
  // Slow 400-byte bodies keep two requests streaming and five queued. Going offline must fail all
  // seven as cancelled, refuse later enqueues, add no reports and raise the redraw flag.
  origin.setDefaultScript(
      HttpScript::slow(std::string(400, 's'), 1, std::chrono::milliseconds(25)));
  HttpManager& manager = HttpManager::getInstance();
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(manager.enqueue(request("/trickle" + std::to_string(i), 1)));
  }
  // Wait until both executors stream a body.
  for (int i = 0; i < 200 && origin.requests().size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(origin.requests().size(), 2u);
  manager.setOnline(false);
  ASSERT_TRUE(delegate.waitFor(7));
  const auto reports = delegate.reports();
  ASSERT_EQ(reports.size(), 7u);
  for (const auto& report : reports) {
    EXPECT_FALSE(report.completed) << report.tag;
    EXPECT_TRUE(report.cancelled) << report.tag;
  }
  EXPECT_FALSE(manager.enqueue(request("/late", 1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(delegate.reports().size(), 7u);
  EXPECT_TRUE(VXRedrawFlags::instance().needsRedraw.load());
}

// Collects (busy, reachable) pairs from the download slot. takeActivity swaps the list out under
// the same mutex, returning it and leaving it empty.
std::mutex activityMutex;
std::vector<std::pair<bool, bool>> activity;

void recordActivity(bool busy, bool reachable) {
  std::lock_guard lock(activityMutex);
  activity.emplace_back(busy, reachable);
}

std::vector<std::pair<bool, bool>> takeActivity() {
  std::lock_guard lock(activityMutex);
  return std::exchange(activity, {});
}

TEST_F(HttpManagerTest, ReportsBusyAndReachableThroughSlot27) {
  origin.setScript("/ok", HttpScript::answer(200, "ok"));
  origin.setScript("/missing", HttpScript::answer(404, "no"));
  VXCallbackRegistry::instance().set(VXCallbackRegistry::kDownloadSlot, &recordActivity);
  HttpRequest first(1);
  ASSERT_TRUE(first.execute(origin.url("/ok"), ""));
  // Discards the first request's pairs so the checks below start from a reachable state.
  takeActivity();

  standin::ScriptedHttpServer closed;
  ASSERT_TRUE(closed.start("127.0.0.3"));
  const std::string closedUrl = closed.url("/");
  closed.stop();
  HttpRequest refused(1);
  EXPECT_FALSE(refused.execute(closedUrl, ""));
  using Pairs = std::vector<std::pair<bool, bool>>;
  EXPECT_EQ(takeActivity(), (Pairs{{true, true}, {false, false}}));

  HttpRequest missing(1);
  EXPECT_FALSE(missing.execute(origin.url("/missing"), ""));
  EXPECT_EQ(takeActivity(), (Pairs{{true, false}, {false, true}, {true, true}, {false, true}}));
  // Clearing the slot keeps later tests from calling recordActivity.
  VXCallbackRegistry::instance().set<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot,
                                                         nullptr);
}

TEST_F(HttpManagerTest, DownloadHelpersBuildTheirRequests) {
  std::shared_ptr<HttpRequest> handle = std::make_shared<HttpRequest>(1);
  // An empty URL leaves the handle null.
  startHttpDownload(handle, "", &delegate, "/tmp/x", "tag");
  EXPECT_EQ(handle, nullptr);

  struct Case {
    int16_t adjustment;
    int16_t priority;
  };
  // The package helper maps the adjustment to a priority as pinned here: 4 gives 5, any
  // non-positive value gives 0, 2000 gives 1000. It keeps the retries passed and queues nothing.
  for (const Case c : {Case{0, 0}, Case{4, 5}, Case{-1, 0}, Case{-7, 0}, Case{2000, 1000}}) {
    startPackageDownload(handle, origin.url("/pkg"), &delegate, "/tmp/pkg", c.adjustment, 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->priority, c.priority) << c.adjustment;
    EXPECT_EQ(handle->retries, 3);
  }
  EXPECT_EQ(origin.connectionsAccepted(), 0) << "a package download is not queued";

  ScratchFolder folder;
  origin.setScript("/guide.zip", HttpScript::answer(200, "zip bytes"));
  // This helper sets 2 retries, queues the request and writes the body to the named file. Once
  // offline, it leaves the handle null.
  startHttpDownload(handle, origin.url("/guide.zip"), &delegate, folder / "guide.zip", "guide");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->retries, 2);
  ASSERT_TRUE(delegate.waitFor(1));
  EXPECT_TRUE(delegate.reports()[0].completed);
  EXPECT_EQ(delegate.reports()[0].tag, "guide");
  EXPECT_EQ(readWholeFile(folder / "guide.zip"), "zip bytes");

  HttpManager::getInstance().setOnline(false);
  startHttpDownload(handle, origin.url("/guide.zip"), &delegate, folder / "again.zip", "again");
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
