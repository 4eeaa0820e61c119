// The floating-car-data module's rows: their API lines, their answers with and without a
// collector, and the trips they start, replace and stop.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/fcd/FcdCacheIndex.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/fcd/FcdPlacedPositions.h"

namespace {

// The messages of the log's lines, each after its line's last tab.
std::vector<std::string> messages(const std::string& log) {
  // A line without a tab gives npos, and npos + 1 wraps to 0, so the whole line is kept.
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    found.push_back(line.substr(line.rfind('\t') + 1));
  }
  return found;
}

TEST(FcdRowsTest, WithoutACollectorRowsLogAndAnswerZeroThenOneOnceItExists) {
  ScratchFolder logs;
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  ASSERT_TRUE(log.setLogFolder(logs.path(), 0));

  const VxFcd::Location location;
  const VxFcd::BarometerData barometer;
  std::string tripId = "untouched";
  // Before any collector exists, StartTrip leaves the caller's string as it was and takes a null
  // pointer; its log line keeps only the first argument.
  VXFcd_StartTrip(1, 3, &tripId);
  VXFcd_StartTrip(4, -1, nullptr);
  EXPECT_EQ(tripId, "untouched");
  // Rows that answer return 0 while there is no collector.
  EXPECT_EQ(VXFcd_StopTrip(), 0);
  EXPECT_EQ(VXFcd_AddPosition(&location), 0);
  EXPECT_EQ(VXFcd_AddBarometerData(&barometer), 0);
  EXPECT_EQ(messages(readWholeFile(logs / "VX_API.appLog")),
            (std::vector<std::string>{"VXFcd_StartTrip 1", "VXFcd_StartTrip 4", "VXFcd_StopTrip",
                                      "VXFcd_AddPosition", "VXFcd_AddBarometerData"}));

  // Default parameters are enough to create a collector, after which the same rows answer 1.
  VXFcd_SetParameters(VXFcdInitParams());
  EXPECT_EQ(VXFcd_StopTrip(), 1);
  EXPECT_EQ(VXFcd_AddPosition(&location), 1);
  EXPECT_EQ(VXFcd_AddBarometerData(&barometer), 1);
  VXFcd_Finalize();
  EXPECT_EQ(VXFcd_AddPosition(&location), 1) << "a stopped collector still takes the call";
  // Destroy removes the collector, so the rows fall back to 0.
  VXFcd_Destroy();
  EXPECT_EQ(VXFcd_StopTrip(), 0);
  EXPECT_EQ(VXFcd_AddPosition(&location), 0);
  EXPECT_EQ(VXFcd_AddBarometerData(&barometer), 0);
}

TEST(FcdRowsTest, EveryRowWritesItsOwnLinesAndTheHiddenStepsWriteNone) {
  ScratchFolder logs;
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  ASSERT_TRUE(log.setLogFolder(logs.path(), 0));
  // A thread that never steps by itself, so that nothing but the rows runs.
  VXFcd_UseSeams(FcdSeams{[] { return int64_t{0}; }, [](int low, int) { return low; }},
                 std::chrono::hours(1));

  struct Row {
    std::vector<std::string> lines;
    std::function<void()> call;
  };
  const VxFcd::Location location;
  const VxFcd::BarometerData barometer;
  // SetParameters writes its own line and then those of the three steps it runs; the later rows
  // write one line each. The rows depend on their order: Initialize answers 1 only after the
  // parameters, and IsInitialized turns false only after Destroy.
  const Row rows[] = {
      {{"VXFcd_SetParameters", "VXFcd_Initialize", "UpdateFcdUrl", "VXFcd_SetDeviceOrientation"},
       [] { VXFcd_SetParameters(VXFcdInitParams()); }},
      {{"VXFcd_Initialize"}, [] { EXPECT_EQ(VXFcd_Initialize(), 1); }},
      {{"VXFcd_IsInitialized"}, [] { EXPECT_TRUE(VXFcd_IsInitialized()); }},
      {{"UpdateFcdUrl"}, [] { UpdateFcdUrl(); }},
      {{"VXFcd_SetOnline 1"}, [] { VXFcd_SetOnline(1); }},
      {{"VXFcd_SetDeviceOrientation"}, [] { VXFcd_SetDeviceOrientation(7); }},
      {{"VXFcd_StopTrip"}, [] { EXPECT_EQ(VXFcd_StopTrip(), 1); }},
      {{"VXFcd_AddPosition"}, [&] { EXPECT_EQ(VXFcd_AddPosition(&location), 1); }},
      {{"VXFcd_AddBarometerData"}, [&] { EXPECT_EQ(VXFcd_AddBarometerData(&barometer), 1); }},
      // The matcher hook, the finalisation and the enable core write nothing.
      {{}, [] { EXPECT_EQ(fcdMatcherHook(), 0); }},
      {{}, [] { VXFcd_Finalize(); }},
      {{}, [] { VXFcd_Destroy(); }},
      {{"VXFcd_IsInitialized"}, [] { EXPECT_FALSE(VXFcd_IsInitialized()); }},
  };
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    row.call();
    // Each row's lines are appended after it runs, so the log must match in order.
    expected.insert(expected.end(), row.lines.begin(), row.lines.end());
  }
  EXPECT_EQ(messages(readWholeFile(logs / "VX_API.appLog")), expected);
}

// A collector built by the module with the checks' clock and a still thread: the checks step
// it by hand.
class FcdModuleTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FcdSeams seams;
    // The collector reads clock_, which the tests move by hand.
    seams.nowMicros = [this] { return clock_.load(); };
    // The nearest privacy distances, 100 m at each end.
    seams.draw = [](int low, int) { return low; };
    VXFcd_UseSeams(seams, std::chrono::hours(1));
    parameters_.cachePath = cache_.path();
    // Nobody listens there: offline, every chunk goes to the cache.
    parameters_.serverUrl = "http://127.0.0.1:9/tor";
    parameters_.deviceId = "module-device";
  }

  // Destroy removes the module's collector, so the next test starts without one.
  void TearDown() override { VXFcd_Destroy(); }

  static std::shared_ptr<FcdCollector> steppedTo(FcdCollector::FcdState state) {
    std::shared_ptr<FcdCollector> collector = VXFcd_Collector();
    // At most 20 steps; the collector is returned whether or not it reached the state, so the
    // callers' null checks only catch a missing collector.
    for (int steps = 0; collector != nullptr && steps < 20 && collector->state() != state;
         ++steps) {
      collector->step();
    }
    return collector;
  }

  // Starts a trip and reports a straight walk of 600 m, a position every 10 m and second.
  std::string walkATrip() {
    std::string tripId;
    VXFcd_StartTrip(1, -1, &tripId);
    EXPECT_NE(steppedTo(FcdCollector::kRecord), nullptr);
    for (const VxFcd::Location& location : straightWalk(60, 10.0)) {
      // One second in microseconds before each position, matching the walk's one-second spacing.
      clock_ += 1000000;
      EXPECT_EQ(VXFcd_AddPosition(&location), 1);
    }
    return tripId;
  }

  std::vector<std::string> cacheFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(cache_.path())) {
      // Only names the cache takes as packet files count, so meta is left out.
      if (isFcdCacheFileName(entry.path().filename().string())) {
        files.push_back(entry.path().filename().string());
      }
    }
    return files;
  }

  std::atomic<int64_t> clock_{1428926400000000};
  ScratchFolder cache_;
  VXFcdInitParams parameters_;
};

// Written by onTripStarted while it is registered in kFcdTripStartedSlot.
std::string startedTrip;
int tripsStarted = 0;

void onTripStarted(const std::string& tripId) {
  startedTrip = tripId;
  ++tripsStarted;
}

TEST_F(FcdModuleTripTest, StartTripHandsTheNewIdToTheCallerAndToTheTripStartedSlot) {
  VXFcd_SetParameters(parameters_);
  ASSERT_NE(steppedTo(FcdCollector::kIdle), nullptr);
  VXCallbackRegistry::instance().set(kFcdTripStartedSlot, &onTripStarted);
  std::string tripId = "earlier";
  VXFcd_StartTrip(2, 7, &tripId);
  // A local timestamp with its UTC offset, a #, and 32 hex digits.
  EXPECT_TRUE(std::regex_match(
      tripId, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4}#[0-9a-f]{32})")))
      << tripId;
  EXPECT_EQ(tripId, VXFcd_Collector()->trip().tripId);
  EXPECT_EQ(VXFcd_Collector()->trip().routeMode, 7);
  // StartTrip alone moves the collector to kStartRecording, without a step.
  EXPECT_EQ(VXFcd_Collector()->state(), FcdCollector::kStartRecording);
  EXPECT_EQ(tripsStarted, 1);
  EXPECT_EQ(startedTrip, tripId);
  // Cleared so the callback does not run in later tests.
  VXCallbackRegistry::instance().set(kFcdTripStartedSlot, VXFcdTripStartedCallback{nullptr});
}

TEST_F(FcdModuleTripTest, NewParametersDuringATripEndItWithoutItsLastChunk) {
  VXFcd_SetParameters(parameters_);
  ASSERT_NE(steppedTo(FcdCollector::kIdle), nullptr);
  // A trip stopped as usual leaves its last chunk, cached while nobody takes it.
  walkATrip();
  EXPECT_EQ(VXFcd_StopTrip(), 1);
  ASSERT_NE(steppedTo(FcdCollector::kIdle), nullptr);
  const std::vector<std::string> firstTrip = cacheFiles();
  // Nothing listens on that port, so the stopped trip's last chunk ends up as one cache file.
  ASSERT_EQ(firstTrip.size(), 1u);

  walkATrip();
  const std::shared_ptr<FcdCollector> recording = VXFcd_Collector();
  // The second trip still holds positions when the new parameters arrive.
  ASSERT_FALSE(recording->lists().positions.empty());
  VXFcd_SetParameters(parameters_);
  // The old collector is stopped and its thread ended by the time SetParameters returns.
  EXPECT_EQ(recording->state(), FcdCollector::kStopped);
  EXPECT_FALSE(recording->threadRunning());
  const std::shared_ptr<FcdCollector> fresh = VXFcd_Collector();
  ASSERT_NE(fresh, recording);
  EXPECT_EQ(fresh->state(), FcdCollector::kInit);
  // No file is added: the running trip's positions are dropped, not cached.
  EXPECT_EQ(cacheFiles(), firstTrip);
}

TEST_F(FcdModuleTripTest, AfterFinalisationTheStoppedCollectorRefusesSamples) {
  FcdLogCapture fcdLog;
  VXFcd_SetParameters(parameters_);
  ASSERT_NE(steppedTo(FcdCollector::kIdle), nullptr);
  walkATrip();
  const std::size_t kept = VXFcd_Collector()->lists().positions.size();
  ASSERT_GT(kept, 0u);
  // Finalize stops the collector but leaves the module initialized.
  VXFcd_Finalize();
  ASSERT_TRUE(VXFcd_IsInitialized());
  EXPECT_EQ(VXFcd_Collector()->state(), FcdCollector::kStopped);
  const VxFcd::Location location = placedInMonaco(1000.0, 0.0);
  // The row still answers 1, but the position is not stored and the refusal is logged.
  EXPECT_EQ(VXFcd_AddPosition(&location), 1);
  EXPECT_EQ(VXFcd_Collector()->lists().positions.size(), kept);
  EXPECT_NE(fcdLog.text().find("Attempt to register position while not in recording state"),
            std::string::npos);
  std::string tripId = "untouched";
  VXFcd_StartTrip(1, -1, &tripId);
  // A stopped collector writes an empty id into the caller's string.
  EXPECT_EQ(tripId, "") << "a stopped collector starts no trip";
}

}  // namespace
