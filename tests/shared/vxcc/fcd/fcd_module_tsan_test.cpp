// The floating-car-data module across threads: parameters and the collector's thread, and
// the feeding functions racing the collector's replacement.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/navigation/VXFcdInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

TEST(FcdModuleTest, ParametersBuildAFreshCollectorThatFinalisationStops) {
  EXPECT_FALSE(VXFcd_IsInitialized());
  VXFcd_SetOnline(1);

  VXFcdInitParams parameters;
  parameters.serverUrl = "http://fcd.example/";
  parameters.device.orientation = 3;
  VXFcd_SetParameters(parameters);
  ASSERT_TRUE(VXFcd_IsInitialized());
  std::shared_ptr<FcdCollector> first = VXFcd_Collector();
  EXPECT_TRUE(first->threadRunning());
  EXPECT_TRUE(first->privacyEnabled());
  EXPECT_EQ(first->parameters().serverUrl, ServerSettings::getFcdBaseUrl());
  EXPECT_EQ(first->parameters().device.orientation, 3);

  VXFcd_SetOnline(1);
  EXPECT_TRUE(first->online());
  EXPECT_TRUE(first->forceSend());
  VXFcd_SetOnline(0);
  EXPECT_FALSE(first->online());

  VXFcd_SetParameters(parameters);
  std::shared_ptr<FcdCollector> second = VXFcd_Collector();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->state(), FcdCollector::kInit);

  VXFcd_Finalize();
  EXPECT_EQ(second->state(), FcdCollector::kStopped);
  EXPECT_FALSE(second->threadRunning());
  EXPECT_TRUE(VXFcd_IsInitialized());
  EXPECT_EQ(VXFcd_Initialize(), 1);
}

// Fixes a trip walks north, 10 m apart; each one moves the collectors' clock on by three
// seconds, so that a chunk is cut every 60 fixes.
class NorthwardFixes {
 public:
  static constexpr int64_t kStartMicros = 1428926400000000;
  static constexpr int64_t kMicrosPerFix = 3000000;

  FcdSeams seams() {
    return FcdSeams{[this] { return kStartMicros + fixes_.load() * kMicrosPerFix; },
                    [](int low, int) { return low; }};
  }

  int64_t count() const { return fixes_.load(); }

  // True once `count` more fixes than `since` were reported.
  bool passed(int64_t since, int64_t count) const { return fixes_.load() - since >= count; }

  void reportNext() {
    const int64_t fix = fixes_.fetch_add(1);
    const double north = static_cast<double>(fix % 5000) * 10.0;
    VX_ReportNewPosition(7.42, 43.73 + north / 111000.0, 0.0, 10.0, 5.0, 3.0, 50.0);
  }

 private:
  std::atomic<int64_t> fixes_{0};
};

// Runs `work` again and again on a thread of its own until told to stop.
class Repeating {
 public:
  explicit Repeating(std::function<void()> work)
      : thread_([this, work = std::move(work)] {
          while (!stop_.load()) {
            work();
            // Leaves the machine to the other threads; nothing waits for it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        }) {}
  ~Repeating() {
    stop_.store(true);
    thread_.join();
  }
  Repeating(const Repeating&) = delete;
  Repeating& operator=(const Repeating&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(FcdModuleTest, FeedingAndTripsRaceTheCollectorsReplacementSafely) {
  standin::FcdUploadService service;
  service.start();
  // Slow answers, so that replacements meet uploads under way.
  standin::Rule slow;
  slow.delay = std::chrono::milliseconds(20);
  service.scriptNext(slow, 100000);
  ScratchFolder cache;
  NorthwardFixes fixes;
  VXFcd_UseSeams(fixes.seams(), std::chrono::milliseconds(2));
  VXFcdInitParams parameters;
  parameters.serverUrl = service.serverUrl();
  parameters.cachePath = cache.path();
  parameters.language = "en";
  parameters.deviceId = "racing-device";
  VXFcd_SetParameters(parameters);
  VX_SetOnLine(1);
  {
    Repeating firstFixes([&] { fixes.reportNext(); });
    Repeating secondFixes([&] { fixes.reportNext(); });
    Repeating barometer([] { VX_ReportBarometerData(12.5); });
    // Trips long enough for a chunk or two.
    Repeating trips([&fixes] {
      FCD_Navigate(1);
      const int64_t started = fixes.count();
      eventually([&] { return fixes.passed(started, 100); });
      FCD_Navigate(0);
    });
    int online = 0;
    Repeating connectivity([&online] { VX_SetOnLine(online ^= 1); });
    // Each replacement comes once the stand-in has taken a new upload, which is then most
    // likely still waiting for its answer, or after longer than a trip without one.
    for (int churn = 0; churn < 100; ++churn) {
      const int64_t from = fixes.count();
      const std::size_t uploads = service.packets().size();
      eventually([&] { return service.packets().size() > uploads || fixes.passed(from, 150); });
      if (churn % 2 == 0) {
        VX_EnableFcd(0);
        EXPECT_EQ(VX_EnableFcd(1), 1);
      } else {
        VXFcd_SetParameters(parameters);
      }
    }
  }

  // The collector left behind still records and uploads a trip.
  VX_SetOnLine(1);
  const std::shared_ptr<FcdCollector> collector = VXFcd_Collector();
  ASSERT_NE(collector, nullptr);
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kIdle; }));
  std::string tripId;
  VXFcd_StartTrip(1, -1, &tripId);
  ASSERT_FALSE(tripId.empty());
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kRecord; }));
  for (int fix = 0; fix < 60; ++fix) {
    fixes.reportNext();
  }
  EXPECT_EQ(VXFcd_StopTrip(), 1);
  // Chunks of the churned trips that waited in the cache may go before it.
  EXPECT_TRUE(eventually([&] {
    for (const standin::FcdReceivedPacket& packet : service.acceptedPackets()) {
      if (packet.tripId == tripId && !packet.positions.empty()) {
        return true;
      }
    }
    return false;
  }));
  VXFcd_Destroy();
}

}  // namespace
