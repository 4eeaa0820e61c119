/*
 * Runs UsageReporter against a route-server service that answers each usage report with a scripted
 * status body. A report goes out when the reporter starts, or when the first answered request
 * starts it. Another goes out when ten answered requests end an interval or when the interval time
 * runs out. Its reasons stay queued until an answer confirms them, and they ride along with the
 * next report. The tests follow that queue through unconfirmed, unreadable and oversized answers
 * and its length cap, then check the address prefix and stop from each kind of wait.
 */
#include "shared/vxcc/base/http/usage/UsageReporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "tests/support/Eventually.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace {

using namespace std::chrono_literals;
using Reasons = std::vector<UsageReporter::UsageReason>;

const std::string kReportPath = standin::RouteServerService::kUsagePath;
// A generous limit for each report to arrive, since the reporter works on its own thread.
constexpr auto kReportWait = 20s;

// A route-server stand-in that answers every report with a scripted JSON body.
class UsageReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // apiCode 500 with httpCode 200 does not confirm, so reasons stay queued until a test switches
    // the answer.
    server.answerStatus(500, 200);
    server.start();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    // Every report query therefore begins with appName=Demo.
    ServerSettings::setRequestParameters({{"appName", "Demo"}});
  }

  std::string base() const { return server.baseUrl(); }

  // Path and query of every request the route server received, in order.
  std::vector<std::string> targets() const {
    std::vector<std::string> seen;
    // Joining path and query makes each entry comparable to kReportPath plus the expected query.
    for (const auto& request : server.server()->requests()) {
      seen.push_back(request.path + "?" + request.query);
    }
    return seen;
  }

  std::size_t received() const { return server.server()->requests().size(); }

  // Each call counts one answered request, the kind that moves the interval counter.
  void count(UsageReporter& reporter, int requests) {
    for (int i = 0; i < requests; ++i) {
      reporter.countRequest(200);
    }
  }

  standin::RouteServerService server;
};

TEST_F(UsageReporterTest, ReportsCarryUnconfirmedReasonsUntilConfirmed) {
  UsageReporter reporter(1h);
  reporter.setBaseAddress(base());
  // Counts of 404 and 500 do not start the reporter thread; the first 200 below does.
  reporter.countRequest(404);
  reporter.countRequest(500);
  EXPECT_FALSE(reporter.isRunning());

  reporter.countRequest(200);
  ASSERT_TRUE(server.waitForUsageReports(1, kReportWait));
  EXPECT_EQ(targets()[0], kReportPath + "?appName=Demo&reason=appStarted");

  // Ten answered requests in all end the interval; the thread then waits for the network.
  count(reporter, 9);
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  // While idle and unconfirmed, the queue holds only appStarted; counterReached is not in it yet.
  EXPECT_EQ(reporter.queuedReasons(), (Reasons{UsageReporter::kAppStarted}));

  server.answerStatus(600, 200);
  // This request wakes the thread, which sends the queued appStarted with counterReached; the 600
  // answer confirms both and empties the queue.
  reporter.countRequest(200);
  ASSERT_TRUE(eventually([&] { return reporter.queuedReasons().empty(); }));
  ASSERT_EQ(received(), 2u);
  EXPECT_EQ(targets()[1], kReportPath + "?appName=Demo&reason=appStarted,counterReached");

  // The waking request counted towards the next interval.
  count(reporter, 9);
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  reporter.countRequest(200);
  ASSERT_TRUE(server.waitForUsageReports(3, kReportWait));
  ASSERT_EQ(received(), 3u);
  // appStarted was already confirmed, so only the new reason is sent.
  EXPECT_EQ(targets()[2], kReportPath + "?appName=Demo&reason=counterReached");
  reporter.stop();
  EXPECT_FALSE(reporter.isRunning());
}

TEST_F(UsageReporterTest, QuietIntervalGivesTimeExpired) {
  // A 50 ms interval lets a timeExpired report follow the first one quickly.
  UsageReporter reporter(50ms);
  reporter.setBaseAddress(base());
  reporter.start();
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  server.answerStatus(600, 200);
  // Starting again wakes the idle thread; the unconfirmed appStarted goes out with timeExpired and
  // is confirmed this time.
  reporter.start();
  ASSERT_TRUE(server.waitForUsageReports(2, kReportWait));
  EXPECT_EQ(targets()[1], kReportPath + "?appName=Demo&reason=appStarted,timeExpired");
  reporter.stop();
}

TEST_F(UsageReporterTest, UnreadableAnswersKeepEveryReasonQueued) {
  // Each scripted answer serves one report: a non-object, a truncated object, string codes, and a
  // status that is not an object. None of them confirms, so appStarted stays at the front after
  // each.
  server.answer("[1]", 1);
  server.answer("{\"status\":{\"apiCode\":", 1);
  server.answer("{\"status\":{\"apiCode\":\"600\",\"httpCode\":\"200\"}}", 1);
  server.answer("{\"status\":5}", 1);
  server.answerStatus(600, 200);
  UsageReporter reporter(50ms);
  reporter.setBaseAddress(base());
  for (std::size_t report = 1; report <= 4; ++report) {
    reporter.start();
    ASSERT_TRUE(server.waitForUsageReports(report, kReportWait));
    ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
    ASSERT_FALSE(reporter.queuedReasons().empty());
    EXPECT_EQ(reporter.queuedReasons().front(), UsageReporter::kAppStarted);
  }
  reporter.start();
  ASSERT_TRUE(server.waitForUsageReports(5, kReportWait));
  ASSERT_TRUE(eventually([&] { return reporter.queuedReasons().empty(); }));
  // A prefix check, since the query may list further timeExpired reasons after these two.
  EXPECT_EQ(server.usageQueries()[4].rfind("appName=Demo&reason=appStarted,timeExpired", 0), 0u);
  reporter.stop();
}

TEST_F(UsageReporterTest, TwelveCountedRequestsLeaveTwoAfterTheCounterReport) {
  standin::Rule held = standin::Rule::text(standin::RouteServerService::statusBody(500, 200));
  held.hold = true;
  server.server()->on("*", kReportPath).next(1, held);
  UsageReporter reporter(1h);
  reporter.setBaseAddress(base());
  // The first request starts the thread; its app-started report is held at the server
  // while eleven more are counted, so all twelve fall into the first interval.
  count(reporter, 1);
  // Counting waits until the first report is held, so the thread is blocked on that answer and
  // cannot begin a new interval while eleven more requests are counted.
  ASSERT_TRUE(server.server()->waitForHeld(1, kReportWait));
  count(reporter, 11);
  server.server()->releaseHeld();
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  // The released answer did not confirm, so the thread is idle; starting again sends appStarted
  // with counterReached.
  reporter.start();
  ASSERT_TRUE(server.waitForUsageReports(2, kReportWait));
  EXPECT_EQ(targets()[1], kReportPath + "?appName=Demo&reason=appStarted,counterReached");
  // Two were left over: eight more end the next interval at once as well.
  count(reporter, 8);
  EXPECT_TRUE(eventually([&] { return reporter.isIdle(); }));
  reporter.stop();
}

TEST_F(UsageReporterTest, AServiceThatNeverConfirmsKeepsOnlyTheNewestReasons) {
  UsageReporter reporter(1ms);
  reporter.setBaseAddress(base());
  // Six reports more than the queue holds, each of them unconfirmed.
  const std::size_t reports = DecodeLimits::kQueuedUsageReasons + 6;
  for (std::size_t report = 1; report <= reports; ++report) {
    reporter.start();
    ASSERT_TRUE(server.waitForUsageReports(report, kReportWait));
    ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  }
  const Reasons queued = reporter.queuedReasons();
  ASSERT_EQ(queued.size(), DecodeLimits::kQueuedUsageReasons);
  // Once the queue is full it drops its oldest reasons, so only timeExpired entries remain.
  EXPECT_EQ(queued.front(), UsageReporter::kTimeExpired) << "the oldest, appStarted, went";
  std::string names = "timeExpired";
  // Builds the expected reason list: kQueuedUsageReasons timeExpired names joined by commas.
  for (std::size_t i = 1; i < DecodeLimits::kQueuedUsageReasons; ++i) {
    names += ",timeExpired";
  }
  EXPECT_EQ(server.usageQueries().back(), "appName=Demo&reason=" + names);
  reporter.stop();
}

TEST_F(UsageReporterTest, AnAnswerPast64KiBConfirmsNothing) {
  // The status would confirm, but the padding takes the answer past 64 KiB, so it confirms
  // nothing.
  server.answer("{\"status\":{\"apiCode\":600,\"httpCode\":200},\"pad\":\"" +
                std::string(64 * 1024, 'p') + "\"}");
  UsageReporter reporter(1ms);
  reporter.setBaseAddress(base());
  reporter.start();
  ASSERT_TRUE(server.waitForUsageReports(1, kReportWait));
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  EXPECT_EQ(reporter.queuedReasons(), (Reasons{UsageReporter::kAppStarted}));
  reporter.stop();
}

TEST_F(UsageReporterTest, PrefixHasNoDoubledSlashAndConfigureKeepsIt) {
  UsageReporter reporter;
  reporter.setBaseAddress("http://route.example/");
  // A trailing slash on the base address is not doubled when the report path is added.
  EXPECT_EQ(reporter.reportPrefix(), "http://route.example/tor/internal/mapSession/json/1.1/en/?");
  reporter.setBaseAddress("http://route.example");
  EXPECT_EQ(reporter.reportPrefix(), "http://route.example/tor/internal/mapSession/json/1.1/en/?");
  // configure does not replace an address already set through setBaseAddress.
  reporter.configure("http://other.example");
  EXPECT_EQ(reporter.reportPrefix(), "http://route.example/tor/internal/mapSession/json/1.1/en/?");
}

TEST_F(UsageReporterTest, StopReturnsFromEveryWait) {
  // In the interval wait of ten minutes.
  {
    UsageReporter reporter;
    reporter.setBaseAddress(base());
    reporter.start();
    ASSERT_TRUE(server.waitForUsageReports(1, kReportWait));
    const auto before = std::chrono::steady_clock::now();
    reporter.stop();
    // Stop must cut the long interval wait short; 30 s is far below it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
  }
  // Idle, waiting for the network.
  {
    UsageReporter reporter(1ms);
    reporter.setBaseAddress(base());
    reporter.start();
    ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
    reporter.stop();
    EXPECT_FALSE(reporter.isRunning());
  }
  // Stop right after start, racing the thread's first steps, many times over.
  for (int round = 0; round < 20; ++round) {
    UsageReporter reporter(1ms);
    reporter.setBaseAddress(base());
    reporter.start();
    reporter.stop();
  }
  // Never started.
  UsageReporter idle;
  // stop on a reporter that never started must simply return.
  idle.stop();
  stopUsageReporter();
}

}  // namespace
