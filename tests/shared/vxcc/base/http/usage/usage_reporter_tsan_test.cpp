#include "shared/vxcc/base/http/usage/UsageReporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "tools/standin/ScriptedHttpServer.h"

namespace {

using namespace std::chrono_literals;
using Reasons = std::vector<UsageReporter::UsageReason>;

const std::string kReportPath = "/tor/internal/mapSession/json/1.1/en/";

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

standin::HttpScript answerCodes(int apiCode, int httpCode) {
  return standin::HttpScript::answer(200, "{\"status\":{\"apiCode\":" + std::to_string(apiCode) +
                                              ",\"httpCode\":" + std::to_string(httpCode) + "}}");
}

// A route-server stand-in that answers every report with a scripted JSON body.
class UsageReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    server.setDefaultScript(answerCodes(500, 200));
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    ServerSettings::setRequestParameters({{"appName", "Demo"}});
  }

  std::string base() const { return server.url(""); }

  std::vector<std::string> targets() const {
    std::vector<std::string> seen;
    for (const auto& request : server.requests()) {
      seen.push_back(request.target());
    }
    return seen;
  }

  void count(UsageReporter& reporter, int requests) {
    for (int i = 0; i < requests; ++i) {
      reporter.countRequest(200);
    }
  }

  standin::ScriptedHttpServer server;
};

TEST_F(UsageReporterTest, ReportsCarryUnconfirmedReasonsUntilConfirmed) {
  UsageReporter reporter(1h);
  reporter.setBaseAddress(base());
  reporter.countRequest(404);
  reporter.countRequest(500);
  EXPECT_FALSE(reporter.isRunning());

  reporter.countRequest(200);
  ASSERT_TRUE(eventually([&] { return server.requests().size() == 1; }));
  EXPECT_EQ(targets()[0], kReportPath + "?appName=Demo&reason=appStarted");

  // Ten answered requests in all end the interval; the thread then waits for the network.
  count(reporter, 9);
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  EXPECT_EQ(reporter.queuedReasons(), (Reasons{UsageReporter::kAppStarted}));

  server.setDefaultScript(answerCodes(600, 200));
  reporter.countRequest(200);
  ASSERT_TRUE(eventually([&] { return reporter.queuedReasons().empty(); }));
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(targets()[1], kReportPath + "?appName=Demo&reason=appStarted,counterReached");

  // The waking request counted towards the next interval.
  count(reporter, 9);
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  reporter.countRequest(200);
  ASSERT_TRUE(eventually([&] { return server.requests().size() == 3; }));
  EXPECT_EQ(targets()[2], kReportPath + "?appName=Demo&reason=counterReached");
  reporter.stop();
  EXPECT_FALSE(reporter.isRunning());
}

TEST_F(UsageReporterTest, QuietIntervalGivesTimeExpired) {
  UsageReporter reporter(50ms);
  reporter.setBaseAddress(base());
  reporter.start();
  ASSERT_TRUE(eventually([&] { return reporter.isIdle(); }));
  server.setDefaultScript(answerCodes(600, 200));
  reporter.start();
  ASSERT_TRUE(eventually([&] { return server.requests().size() == 2; }));
  EXPECT_EQ(targets()[1], kReportPath + "?appName=Demo&reason=appStarted,timeExpired");
  reporter.stop();
}

TEST_F(UsageReporterTest, PrefixHasNoDoubledSlashAndConfigureKeepsIt) {
  UsageReporter reporter;
  reporter.setBaseAddress("http://route.example/");
  EXPECT_EQ(reporter.reportPrefix(), "http://route.example/tor/internal/mapSession/json/1.1/en/?");
  reporter.setBaseAddress("http://route.example");
  EXPECT_EQ(reporter.reportPrefix(), "http://route.example/tor/internal/mapSession/json/1.1/en/?");
  reporter.configure("http://other.example");
  EXPECT_EQ(reporter.reportPrefix(), "http://route.example/tor/internal/mapSession/json/1.1/en/?");
}

TEST_F(UsageReporterTest, StopReturnsFromEveryWait) {
  // In the interval wait of ten minutes.
  {
    UsageReporter reporter;
    reporter.setBaseAddress(base());
    reporter.start();
    ASSERT_TRUE(eventually([&] { return server.requests().size() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    reporter.stop();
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
  idle.stop();
  stopUsageReporter();
}

}  // namespace
