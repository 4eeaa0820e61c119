// The floating-car-data collector's state machine and samples, driven by hand on an
// injected clock (its thread waits an hour between steps), and once on its own thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/codecs/Md5.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/fcd/FcdCollector.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// 12 October 2015 12:03:22 UTC, 14:03:22 in Monaco.
constexpr int64_t kTripStartSecond = 1444651402;
constexpr int64_t kTripStart = kTripStartSecond * kMicrosPerSecond;
// With a step interval of one hour, the collector's own thread never steps during a check, so each
// test calls step() itself.
constexpr std::chrono::milliseconds kNoThreadSteps = std::chrono::hours(1);

// The time every collector of a check reads, set in seconds after the trip start.
class InjectedClock {
 public:
  // Stores microseconds since the epoch, rounded; for example, at(0.75) gives the start plus
  // 750000.
  void at(double secondsAfterStart) {
    micros_ = kTripStart + std::llround(secondsAfterStart * kMicrosPerSecond);
  }
  // The clock lambda reads the atomic on whichever thread asks. The distance lambda returns its
  // lower bound plus 50, which the trip-id test reads back as 150 m for both ends.
  FcdSeams seams() {
    // Both privacy distances 150 m.
    return FcdSeams{[this] { return micros_.load(); }, [](int low, int) { return low + 50; }};
  }

 private:
  // Atomic because the collector's thread may read it while the test thread moves it.
  std::atomic<int64_t> micros_{kTripStart};
};

// The "Fcd" log lines of one check, in a folder of their own.
class FcdLog {
 public:
  // Logging goes to a file in this check's own scratch folder with the Fcd module on, so counts
  // see only this check's lines.
  FcdLog() {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Fcd), true);
    EXPECT_TRUE(log.setLogFolder(folder_.path(), 0));
  }

  // The messages written since the last mark, each after its line's last tab.
  std::vector<std::string> sinceMark() {
    // Rereads the whole log file on each call and skips the first marked_ lines. A line without a
    // tab comes back whole, because npos plus one wraps to zero.
    std::vector<std::string> found;
    std::istringstream lines(readWholeFile(folder_ / "Fcd.appLog"));
    std::size_t index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
      if (index >= marked_) {
        found.push_back(line.substr(line.rfind('\t') + 1));
      }
    }
    return found;
  }
  // Advances the mark by the number of new lines, so the next count() sees only later messages.
  void mark() { marked_ += sinceMark().size(); }
  // Lines since the mark that begin with `start`.
  std::size_t count(const std::string& start) {
    std::size_t found = 0;
    for (const std::string& message : sinceMark()) {
      // rfind from position 0 can only match at the start, so this is a prefix test.
      found += message.rfind(start, 0) == 0 ? 1 : 0;
    }
    return found;
  }

 private:
  ScratchFolder folder_;
  std::size_t marked_ = 0;
};

// A fix near the harbour, `metres` north of the first.
VxFcd::Location fixNorth(double metres) {
  VxFcd::Location location;
  // Takes one degree of latitude as 111,195 m, so fixNorth(350) lies about 350 m north of
  // fixNorth(0).
  location.latitude = static_cast<float>(43.7347 + metres / 111195.0);
  location.longitude = 7.4206f;
  location.horizontalAccuracy = 5;
  return location;
}

VxFcd::BarometerData reading(float altitude) {
  VxFcd::BarometerData data;
  data.altitude = altitude;
  return data;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class FcdCollectorTest : public ::testing::Test {
 protected:
  // A collector on the injected clock; its own thread steps only every `wait`.
  std::unique_ptr<FcdCollector> collector(bool privacy = false, const std::string& osName = "iOS",
                                          const std::string& cachePath = "",
                                          const std::string& serverUrl = "",
                                          std::chrono::milliseconds wait = kNoThreadSteps) {
    VXFcdInitParams parameters;
    parameters.language = "en";
    parameters.deviceId = "device-42";
    parameters.cachePath = cachePath;
    parameters.serverUrl = serverUrl;
    parameters.device.osName = osName;
    // Privacy, the step wait and the injected clock's seams go straight to the collector; an empty
    // cache path and server URL are the defaults.
    return std::make_unique<FcdCollector>(parameters, privacy, wait, clock.seams());
  }

  // Steps a new collector into a trip started at the clock's time.
  void startRecording(FcdCollector& target) {
    // The first step brings a new collector to idle. startTrip only makes the request, and the
    // next step moves the collector into recording.
    target.step();
    ASSERT_EQ(target.state(), FcdCollector::kIdle);
    ASSERT_FALSE(target.startTrip(1, -1).empty());
    target.step();
    ASSERT_EQ(target.state(), FcdCollector::kRecord);
  }

  InjectedClock clock;
  FcdLog log;
};

TEST_F(FcdCollectorTest, SamplesOutsideARecordingTripAreRefusedWithTheirLogLine) {
  std::unique_ptr<FcdCollector> fcd = collector(true);
  fcd->step();
  // Before startTrip the collector is idle, so this fix is refused. After startTrip it stays in
  // the start state until a step, so the next fix and reading are refused too: two position lines
  // and one barometer line.
  fcd->addPosition(fixNorth(0));
  ASSERT_FALSE(fcd->startTrip(1, -1).empty());
  ASSERT_EQ(fcd->state(), FcdCollector::kStartRecording);
  fcd->addPosition(fixNorth(400));
  fcd->addBarometerData(reading(12.5f));

  EXPECT_EQ(log.count("Attempt to register position while not in recording state"), 2u);
  EXPECT_EQ(log.count("Attempt to register barometer altitude while not in recording state"), 1u);
  EXPECT_EQ(log.count("acknowledgePosition("), 0u) << "refused fixes never reach the filter";
  const FcdChunkLists lists = fcd->lists();
  EXPECT_TRUE(lists.positions.empty());
  EXPECT_TRUE(lists.barometer.empty());
}

TEST_F(FcdCollectorTest, BeforeReleaseFixesFeedTheFilterAndReadingsAreDroppedUnseen) {
  std::unique_ptr<FcdCollector> fcd = collector(true);
  startRecording(*fcd);
  log.mark();
  for (int i = 0; i < 3; ++i) {
    fcd->addBarometerData(reading(10.0f + static_cast<float>(i)));
  }
  // With privacy on and the start not yet released, every reading is dropped with its log line and
  // the filter is not consulted.
  EXPECT_EQ(log.count("Ignoring barometer altitude (privacy not achieved yet)"), 3u);
  EXPECT_EQ(log.count("acknowledgePosition("), 0u);

  // The first fix anchors the filter, one 350 m away releases it; neither is recorded.
  fcd->addPosition(fixNorth(0));
  fcd->addPosition(fixNorth(350));
  EXPECT_EQ(log.count("acknowledgePosition("), 2u);
  EXPECT_EQ(log.count("Ignoring position "), 2u);
  EXPECT_TRUE(fcd->trip().privacyFilter.isStartPrivacyAchieved());

  // After the release, samples are recorded with times counted from the trip start, and this fix
  // goes into the list without passing the filter again.
  clock.at(4.0);
  fcd->addPosition(fixNorth(400));
  fcd->addBarometerData(reading(20.0f));
  const FcdChunkLists lists = fcd->lists();
  ASSERT_EQ(lists.positions.size(), 1u);
  EXPECT_FLOAT_EQ(lists.positions[0].latitude, fixNorth(400).latitude);
  EXPECT_EQ(lists.positions[0].time, 4.0f);
  ASSERT_EQ(lists.barometer.size(), 1u);
  EXPECT_EQ(lists.barometer[0].altitude, 20.0f);
  EXPECT_EQ(log.count("acknowledgePosition("), 2u) << "released fixes pass the filter by";
}

// Times count from the trip start (positions exactly, readings cut to hundredths); an
// android device keeps one sample per whole second, remembered across trips and collectors.
TEST_F(FcdCollectorTest, SampleTimesCountFromTheStartAndAndroidKeepsOnePerSecond) {
  struct Row {
    std::string osName;
    std::vector<float> positionTimes;
    std::vector<float> readingTimes;
  };
  // "android 14" drops the 10.7 s samples because 10.237 s already filled second 10, while
  // "androi" and "Android 14" keep them. Readings show 10.23 for 10.237 because reading times are
  // cut to hundredths, while positions keep 10.237.
  const std::vector<Row> rows = {
      {"android 14", {10.237f, 11.1f}, {10.23f, 11.1f}},
      {"iOS", {10.237f, 10.7f, 11.1f}, {10.23f, 10.7f, 11.1f}},
      {"androi", {10.237f, 10.7f, 11.1f}, {10.23f, 10.7f, 11.1f}},
      {"Android 14", {10.237f, 10.7f, 11.1f}, {10.23f, 10.7f, 11.1f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.osName);
    clock.at(0.0);
    std::unique_ptr<FcdCollector> fcd = collector(false, row.osName);
    startRecording(*fcd);
    for (double seconds : {10.237, 10.7, 11.1}) {
      clock.at(seconds);
      fcd->addPosition(fixNorth(seconds * 10));
      fcd->addBarometerData(reading(1.0f));
    }
    const FcdChunkLists lists = fcd->lists();
    std::vector<float> positionTimes;
    for (const VxFcd::Location& location : lists.positions) {
      positionTimes.push_back(location.time);
    }
    std::vector<float> readingTimes;
    for (const VxFcd::BarometerData& data : lists.barometer) {
      readingTimes.push_back(data.time);
    }
    EXPECT_EQ(positionTimes, row.positionTimes);
    EXPECT_EQ(readingTimes, row.readingTimes);
  }

  // The android rows' last kept second, 11, holds for the next android trip too.
  clock.at(0.0);
  // This is a new collector and a new trip, yet the last kept second, 11, still applies: 11.5 is
  // dropped and 12.0 is kept.
  std::unique_ptr<FcdCollector> fcd = collector(false, "android");
  startRecording(*fcd);
  clock.at(11.5);
  fcd->addPosition(fixNorth(0));
  clock.at(12.0);
  fcd->addPosition(fixNorth(10));
  ASSERT_EQ(fcd->lists().positions.size(), 1u);
  EXPECT_EQ(fcd->lists().positions[0].time, 12.0f);

  // A clock set back before the trip's start stamps its samples 0, not a negative time.
  clock.at(-30.0);
  // A time 30 s before the start is stamped 0 and is still appended after the 12 s sample.
  fcd->addPosition(fixNorth(20));
  fcd->addBarometerData(reading(2.0f));
  EXPECT_EQ(fcd->lists().positions.back().time, 0.0f);
  EXPECT_EQ(fcd->lists().barometer.back().time, 0.0f);
}

// The interval test compares single-precision seconds, strictly: 180.000005 s is 180.0f.
TEST_F(FcdCollectorTest, AnIntervalExpiresOnlyAfterStrictlyMoreThanItsSeconds) {
  struct Row {
    double seconds;
    bool expires;
  };
  // 180.000005 converts to 180.0f, which does not exceed 180, while 180.00002 does; a clock before
  // the start never expires.
  for (const Row& row : std::vector<Row>{{-5.0, false},
                                         {179.9, false},
                                         {180.0, false},
                                         {180.000005, false},
                                         {180.00002, true},
                                         {200.0, true}}) {
    SCOPED_TRACE(row.seconds);
    clock.at(0.0);
    std::unique_ptr<FcdCollector> fcd = collector();
    startRecording(*fcd);
    clock.at(row.seconds);
    log.mark();
    fcd->step();
    EXPECT_EQ(log.count("RECORD interval expired"), row.expires ? 1u : 0u);
    // No samples: the chunk is empty and nothing is handed over or reported dropped.
    EXPECT_EQ(log.count("prepareAndSendRecordedData()"), row.expires ? 1u : 0u);
    EXPECT_EQ(log.count("FcdRecorder::sendCollectedData()"), 0u);
    EXPECT_EQ(log.count("No positions in chunk"), 0u);
  }
}

TEST_F(FcdCollectorTest, AChunkOfReadingsOnlyIsDroppedNeitherSentNorCached) {
  ScratchFolder cache;
  std::unique_ptr<FcdCollector> fcd = collector(false, "iOS", cache.path());
  startRecording(*fcd);
  for (int second = 1; second <= 5; ++second) {
    clock.at(second);
    fcd->addBarometerData(reading(static_cast<float>(second)));
  }
  // 181 s exceeds the 180 s interval, so this step closes a chunk holding five readings and no
  // positions.
  clock.at(181.0);
  log.mark();
  fcd->step();
  EXPECT_EQ(log.count("No positions in chunk: dropping 5 barometer and 0 acceleration samples"),
            1u);
  EXPECT_EQ(log.count("FcdRecorder::sendCollectedData()"), 0u);
  EXPECT_TRUE(fcd->lists().barometer.empty());
  // Only the index file may be in the cache folder, because no packet file was written.
  for (const std::string& name : filesIn(cache.path())) {
    EXPECT_EQ(name, "meta") << "no packet is cached";
  }
}

TEST_F(FcdCollectorTest, StopWhileIdleChangesNothingAndAStopBeforeRecordEndsAtItsFirstStep) {
  std::unique_ptr<FcdCollector> fcd = collector();
  // A stop while idle is ignored and not remembered, so the trip below records normally and logs
  // no stop.
  fcd->step();
  fcd->stopTrip();
  fcd->step();
  EXPECT_EQ(fcd->state(), FcdCollector::kIdle);
  EXPECT_TRUE(fcd->trip().tripId.empty());

  // The stop while idle leaves no request behind for the next trip.
  ASSERT_FALSE(fcd->startTrip(1, -1).empty());
  fcd->step();
  fcd->step();
  EXPECT_EQ(fcd->state(), FcdCollector::kRecord);
  EXPECT_EQ(log.count("TRIP STOPPED"), 0u);

  fcd->stopTrip();
  fcd->step();
  EXPECT_EQ(fcd->state(), FcdCollector::kIdle);
  EXPECT_EQ(log.count("TRIP STOPPED"), 1u);

  // A stop that arrives before the thread takes the trip up ends it at its first Record step.
  const std::string tripId = fcd->startTrip(2, 9);
  ASSERT_FALSE(tripId.empty());
  // The stop arrives while the trip is still starting. The first step still enters recording, and
  // the next step ends the trip.
  fcd->stopTrip();
  fcd->step();
  EXPECT_EQ(fcd->state(), FcdCollector::kRecord);
  fcd->step();
  EXPECT_EQ(fcd->state(), FcdCollector::kIdle);
  EXPECT_EQ(log.count("TRIP STOPPED"), 2u);
  // Back in idle, the trip keeps the id and modes of the trip that ended; routeMode 9 gives
  // hasRoute true, where -1 gives false in the trip-id test.
  const FcdTrip idle = fcd->trip();
  EXPECT_EQ(idle.tripId, tripId) << "idle keeps the last trip's id";
  EXPECT_EQ(idle.navigationMode, 2);
  EXPECT_EQ(idle.routeMode, 9);
  EXPECT_TRUE(idle.hasRoute);
}

// Set only by the trip-id test, so the started-trip callback can query the collector.
FcdCollector* collectorSeenByCallback = nullptr;
std::vector<std::string> startedTrips;
std::vector<FcdCollector::FcdState> statesSeenByCallback;

void rememberStartedTrip(const std::string& tripId) {
  startedTrips.push_back(tripId);
  // Would never return if the collector's mutex were still held.
  statesSeenByCallback.push_back(collectorSeenByCallback->state());
}

TEST_F(FcdCollectorTest, TheTripIdIsTheLocalStartSecondAndTheMd5OfDeviceIdAndIt) {
  std::unique_ptr<FcdCollector> fcd = collector(true);
  fcd->step();
  collectorSeenByCallback = fcd.get();
  startedTrips.clear();
  statesSeenByCallback.clear();
  // The callback is set only around startTrip and cleared right after, so it fires for this trip
  // alone.
  VXCallbackRegistry::instance().set(kFcdTripStartedSlot, &rememberStartedTrip);
  // The trip starts 0.75 s after the whole second; the id uses only the second, while startTime
  // keeps the microseconds.
  clock.at(0.75);
  const std::string tripId = fcd->startTrip(4, -1);
  VXCallbackRegistry::instance().set(kFcdTripStartedSlot, VXFcdTripStartedCallback{nullptr});

  const std::time_t second = kTripStartSecond;
  std::tm local{};
  ASSERT_NE(localtime_r(&second, &local), nullptr);
  char timestamp[64];
  ASSERT_GT(std::strftime(timestamp, sizeof timestamp, "%FT%T%z", &local), 0u);
  // The id is the local time stamp of the start second, then a '#', then the MD5 hex of the device
  // id followed by that same stamp.
  EXPECT_EQ(tripId, std::string(timestamp) + "#" + md5Hex(std::string("device-42") + timestamp));
  const char* zone = std::getenv("TZ");
  // Checked only when TZ is set to Europe/Monaco, where the stamp's offset is known.
  if (zone != nullptr && std::string(zone) == "Europe/Monaco") {
    EXPECT_EQ(tripId.substr(0, 25), "2015-10-12T14:03:22+0200#");
  }
  // The MD5 hex adds 32 characters after the stamp and the '#'.
  EXPECT_EQ(tripId.size(), std::string(timestamp).size() + 1 + 32);

  EXPECT_EQ(startedTrips, std::vector<std::string>{tripId});
  EXPECT_EQ(statesSeenByCallback,
            std::vector<FcdCollector::FcdState>{FcdCollector::kStartRecording});
  const FcdTrip trip = fcd->trip();
  EXPECT_EQ(trip.startTime, kTripStart + 750000);
  EXPECT_EQ(trip.navigationMode, 4);
  EXPECT_FALSE(trip.hasRoute);
  EXPECT_EQ(trip.privacyFilter.startDistance(), 150);
  EXPECT_EQ(trip.privacyFilter.endDistance(), 150);
}

// Uploads to the stand-in need the engine's HTTP manager online.
class FcdCollectorUploadTest : public FcdCollectorTest {
 protected:
  void SetUp() override {
    // The HTTP manager must be online for uploads to leave. The upload service runs for each check
    // and stops in TearDown.
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    service.start();
  }
  void TearDown() override { service.stop(); }

  std::vector<int> chunkIds() {
    std::vector<int> ids;
    for (const standin::FcdReceivedPacket& packet : service.acceptedPackets()) {
      ids.push_back(packet.chunkId);
    }
    return ids;
  }

  standin::FcdUploadService service;
  ScratchFolder cache;
};

TEST_F(FcdCollectorUploadTest, GoingOnlineInRecordSendsTheCacheOnceBeforeTheExpiredChunk) {
  std::unique_ptr<FcdCollector> fcd = collector(false, "iOS", cache.path(), service.serverUrl());
  startRecording(*fcd);
  for (int second = 1; second <= 10; ++second) {
    clock.at(second);
    fcd->addPosition(fixNorth(second * 10.0));
  }
  clock.at(181.0);
  fcd->step();
  // The collector is still offline here, so the expired chunk goes to the cache as one trip.
  ASSERT_EQ(fcd->recorder().index().tripCount(), 1u) << "offline, the chunk is cached";

  // After going online, the next expired step sends the cached data first and then the new chunk;
  // afterwards forceSend finds nothing left and returns false.
  fcd->setOnline(true);
  for (int second = 190; second <= 195; ++second) {
    clock.at(second);
    fcd->addPosition(fixNorth(second * 10.0));
  }
  clock.at(362.0);
  log.mark();
  fcd->step();
  EXPECT_EQ(log.count("FcdRecorder::sendCachedData()"), 1u);
  EXPECT_EQ(log.count("RECORD interval expired"), 1u);
  EXPECT_FALSE(fcd->forceSend());
  // The cached chunk arrives before the new one, and together they carry all 10 plus 6 fixes.
  EXPECT_EQ(chunkIds(), (std::vector<int>{1000, 1}));
  const std::vector<standin::FcdReceivedPacket> packets = service.acceptedPackets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].positions.size() + packets[1].positions.size(), 16u)
      << "no privacy: every fix of both chunks arrives";
}

TEST_F(FcdCollectorUploadTest, StartTripDuringRecordEndsTheRunningTripWithItsFinalChunkFirst) {
  // A 10 ms wait lets the collector's own thread step, so these checks wait on state changes
  // instead of calling step(); no cache path is given.
  std::unique_ptr<FcdCollector> fcd =
      collector(false, "iOS", "", service.serverUrl(), std::chrono::milliseconds(10));
  fcd->setOnline(true);
  ASSERT_TRUE(eventually([&] { return fcd->state() == FcdCollector::kIdle; }));
  const std::string first = fcd->startTrip(1, -1);
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(eventually([&] { return fcd->state() == FcdCollector::kRecord; }));
  for (int second = 1; second <= 5; ++second) {
    clock.at(second);
    fcd->addPosition(fixNorth(second * 10.0));
  }

  log.mark();
  // startTrip during recording ends the running trip and sends its final chunk before returning
  // the new id, as the log lines checked right after show.
  const std::string second = fcd->startTrip(1, -1);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  // The old trip ended, its final chunk sent, before the new id was made.
  EXPECT_EQ(log.count("Packet with id 0 sent at"), 1u);
  EXPECT_EQ(log.count("TRIP STOPPED"), 1u);
  // The packet reaches the service asynchronously, so the check waits up to 30 s for it. It
  // belongs to the first trip and carries that trip's five fixes.
  ASSERT_TRUE(service.waitForPackets(1, std::chrono::seconds(30)));
  const std::vector<standin::FcdReceivedPacket> packets = service.acceptedPackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].tripId, first);
  EXPECT_EQ(packets[0].positions.size(), 5u);
  EXPECT_EQ(fcd->trip().tripId, second);
}

}  // namespace
