/*
 * Tests the flat interface's floating car data calls: device orientation, the trip-started
 * callback slot, switching collection off and on, and the order of the VX_API log lines the calls
 * write. Each test turns on the VX_API log module in SetUp, writing into its own scratch folder,
 * and reads the log back with apiLog. The callback test registers onTripStarted, which stores the
 * id in the file-level startedTrip, so the test can see what the registry delivered.
 */
#include "shared/vxcc/interface/data/VXFcdInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

std::string startedTrip;

// Counts occurrences, overlapping ones included, since each search restarts one character after
// the last hit; for example "aa" in "aaa" counts 2.
std::size_t countOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// A plain function, so its address can be registered; it keeps the last trip id it was given.
void onTripStarted(const std::string& tripId) {
  startedTrip = tripId;
}

class FcdInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
    EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch.path(), 0));
  }

  std::string apiLog() const { return readWholeFile(scratch / "VX_API.appLog"); }

  ScratchFolder scratch;
};

TEST_F(FcdInterfaceTest, DeviceOrientationReachesTheRecordAndTheCollector) {
  VX_SetDeviceOrientation(3);
  // The line ends right after the name, so the orientation value is not part of it.
  EXPECT_NE(apiLog().find("\tVX_SetDeviceOrientation\n"), std::string::npos) << apiLog();
  // Without a collector the kept record takes it, and a collector built later starts with it.
  ASSERT_EQ(VX_EnableFcd(1), 1);
  ASSERT_NE(VXFcd_Collector(), nullptr);
  EXPECT_EQ(VXFcd_Collector()->parameters().device.orientation, 3);
  VX_SetDeviceOrientation(2);
  EXPECT_EQ(VXFcd_Collector()->parameters().device.orientation, 2);
  VX_EnableFcd(0);
}

TEST_F(FcdInterfaceTest, TripStartedCallbackFillsSlotSixteenUntilRemoved) {
  VXCallbackRegistry& registry = VXCallbackRegistry::instance();
  VX_SetFcdTripStartedCallback(&onTripStarted);
  EXPECT_NE(apiLog().find("\tVX_SetFcdTripStartedCallback 0x"), std::string::npos) << apiLog();
  // invoke answers true once a callback is in the slot, and calls it with the given id.
  ASSERT_TRUE(registry.invoke<VXFcdTripStartedCallback>(kFcdTripStartedSlot, "trip-42"));
  EXPECT_EQ(startedTrip, "trip-42");
  VX_SetFcdTripStartedCallback(nullptr);
  EXPECT_FALSE(registry.isSet(kFcdTripStartedSlot));
  // After removal invoke answers false and startedTrip keeps "trip-42", so the old function was
  // not called.
  EXPECT_FALSE(registry.invoke<VXFcdTripStartedCallback>(kFcdTripStartedSlot, "trip-43"));
  EXPECT_EQ(startedTrip, "trip-42");
}

TEST_F(FcdInterfaceTest, EnablingBuildsOneCollectorFromTheKeptParametersWithTheOnlineFlag) {
  VXFcdInitParams parameters;
  parameters.deviceId = "kept-device";
  parameters.serverUrl = "http://fcd.example/tor";
  VX_SetFcdParameters(parameters);
  const std::shared_ptr<FcdCollector> first = VXFcd_Collector();
  ASSERT_NE(first, nullptr);
  // VX_SetFcdParameters alone builds a collector, and its online flag stays false.
  EXPECT_FALSE(first->online()) << "the parameters alone leave the collector offline";

  struct Case {
    bool httpOnline;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.httpOnline);
    // The HTTP manager's online state is picked up only when a collector is built, as the second
    // half of each round checks.
    tessara::HTTP::HttpManager::getInstance().setOnline(c.httpOnline);
    EXPECT_EQ(VX_EnableFcd(0), 1);
    EXPECT_FALSE(VXFcd_IsInitialized());
    EXPECT_EQ(VX_EnableFcd(0), 1) << "switching off twice is harmless";
    EXPECT_EQ(VX_EnableFcd(1), 1);
    const std::shared_ptr<FcdCollector> rebuilt = VXFcd_Collector();
    ASSERT_NE(rebuilt, nullptr);
    // A rebuilt collector is a new object, yet the deviceId and serverUrl set earlier carry over
    // to it.
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(rebuilt->parameters().deviceId, "kept-device");
    EXPECT_EQ(rebuilt->parameters().serverUrl, "http://fcd.example/tor");
    EXPECT_EQ(rebuilt->online(), c.httpOnline);
    // Enabling an existing collector leaves it and its online flag alone.
    tessara::HTTP::HttpManager::getInstance().setOnline(!c.httpOnline);
    EXPECT_EQ(VX_EnableFcd(1), 1);
    EXPECT_EQ(VXFcd_Collector(), rebuilt);
    EXPECT_EQ(rebuilt->online(), c.httpOnline);
  }
  // The collector switched off was stopped before its handle went.
  EXPECT_EQ(first->state(), FcdCollector::kStopped);
  // The first collector's thread has ended as well.
  EXPECT_FALSE(first->threadRunning());
  // Four of each: two rounds, each with two VX_EnableFcd(0) and two VX_EnableFcd(1) calls.
  EXPECT_EQ(countOf(apiLog(), "\tVX_EnableFcd 1\n"), 4u);
  EXPECT_EQ(countOf(apiLog(), "\tVX_EnableFcd 0\n"), 4u);
}

TEST_F(FcdInterfaceTest, EachRowWritesItsLineBeforeTheModuleLinesItRuns) {
  // Offline, so the collector rebuilt by the second enable logs VXFcd_SetOnline 0.
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  struct Row {
    std::vector<std::string> lines;
    std::function<void()> call;
  };
  // Each row lists the log lines its call adds, the interface line first and then the module lines
  // it runs; an enable over an existing collector and FCD_Finalize write only their own line,
  // while enabling after a switch-off rebuilds the collector.
  const Row rows[] = {
      {{"VX_SetFcdParameters", "VXFcd_SetParameters", "VXFcd_Initialize", "UpdateFcdUrl",
        "VXFcd_SetDeviceOrientation"},
       [] { VX_SetFcdParameters(VXFcdInitParams()); }},
      {{"FCD_UpdateUrl", "UpdateFcdUrl"}, [] { FCD_UpdateUrl(); }},
      {{"FCD_SetOnline 1", "VXFcd_SetOnline 1"}, [] { FCD_SetOnline(1); }},
      {{"VX_SetDeviceOrientation", "VXFcd_SetDeviceOrientation"},
       [] { VX_SetDeviceOrientation(2); }},
      {{"VX_EnableFcd 1"}, [] { VX_EnableFcd(1); }},
      {{"FCD_Finalize"}, [] { FCD_Finalize(); }},
      {{"VX_EnableFcd 0"}, [] { VX_EnableFcd(0); }},
      {{"VX_EnableFcd 1", "VXFcd_Initialize", "VXFcd_SetOnline 0"}, [] { VX_EnableFcd(1); }},
      {{"VX_SetFcdTripStartedCallback (nil)"}, [] { VX_SetFcdTripStartedCallback(nullptr); }},
  };
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    row.call();
    expected.insert(expected.end(), row.lines.begin(), row.lines.end());
  }
  std::vector<std::string> written;
  std::istringstream lines(apiLog());
  for (std::string line; std::getline(lines, line);) {
    // Only the text after a line's last tab is compared, so whatever precedes it on the line is
    // left out.
    written.push_back(line.substr(line.rfind('\t') + 1));
  }
  // Comparing whole vectors also shows the log holds no line beyond these.
  EXPECT_EQ(written, expected);
  VX_EnableFcd(0);
}

}  // namespace
