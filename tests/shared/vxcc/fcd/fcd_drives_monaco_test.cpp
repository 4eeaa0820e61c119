// Monaco drives reported as the device's fixes during a floating-car-data trip: no position
// the upload stand-in receives, and none the cache keeps, lies inside either privacy zone,
// and what is received is one unbroken run of what was reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/fcd/FcdCacheIndex.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/DriveRoute.h"
#include "tests/support/Eventually.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

// Every privacy zone is at least this much travelled path ...
constexpr double kZonePathMetres = 100.0;
// ... and is left no nearer than this, great-circle, to its end.
constexpr double kZoneAirMetres = 70.0;
// The drives start on the day of the sample map, 13.04.2015 12:00:00 UTC.
constexpr int64_t kTripStartMicros = 1428926400000000;
constexpr int64_t kMicrosPerFix = 1000000;
// Received coordinates are floats printed with six decimals.
constexpr double kSameDegrees = 2e-5;
// Enough steps for any cache pass to finish.
constexpr int kStepLimit = 200;

struct Place {
  double latitude = 0.0;
  double longitude = 0.0;
};

// A fix as the device reports it: the drive's true place with the fix's course, speed and
// accuracy, so that the travelled path of the checks is the road's.
struct DriveFix {
  Place place;
  double course = 0.0;
  double speed = 0.0;
  double accuracy = 0.0;
};

double metresBetween(const Place& a, const Place& b) {
  return greatCircleMetresOfDegrees(a.longitude, a.latitude, b.longitude, b.latitude);
}

std::vector<DriveFix> readDrive(const std::string& name) {
  const std::string prefix = drivePrefix(name);
  std::vector<GpsPosition> truth;
  std::vector<GpsPosition> fixes;
  std::string error;
  EXPECT_TRUE(readDriveLog(prefix + ".truth.log", truth, error)) << error;
  EXPECT_TRUE(readDriveLog(prefix + ".log", fixes, error)) << error;
  EXPECT_EQ(truth.size(), fixes.size());
  std::vector<DriveFix> drive;
  for (std::size_t i = 0; i < std::min(truth.size(), fixes.size()); ++i) {
    drive.push_back({{truth[i].latitude, truth[i].longitude},
                     fixes[i].course,
                     fixes[i].speed,
                     fixes[i].accuracy});
  }
  return drive;
}

// Where each reported fix lies along the travelled path.
std::vector<double> pathMetres(const std::vector<DriveFix>& drive) {
  std::vector<double> along(drive.size(), 0.0);
  for (std::size_t i = 1; i < drive.size(); ++i) {
    along[i] = along[i - 1] + metresBetween(drive[i - 1].place, drive[i].place);
  }
  return along;
}

bool samePlace(const Place& a, const Place& b) {
  return std::fabs(a.latitude - b.latitude) < kSameDegrees &&
         std::fabs(a.longitude - b.longitude) < kSameDegrees;
}

// The positions of the stand-in's accepted packets of the trip, in arrival order.
std::vector<Place> receivedPlaces(const standin::FcdUploadService& service,
                                  const std::string& tripId) {
  std::vector<Place> places;
  for (const standin::FcdReceivedPacket& packet : service.acceptedPackets()) {
    EXPECT_EQ(packet.tripId, tripId);
    for (const standin::FcdReceivedPosition& position : packet.positions) {
      places.push_back({position.latitude, position.longitude});
    }
  }
  return places;
}

// The cache files (decimal names) of the folder.
std::vector<std::filesystem::path> cacheFiles(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (isFcdCacheFileName(entry.path().filename().string())) {
      files.push_back(entry.path());
    }
  }
  return files;
}

// Every positions line ("lat|lon|course|time|accuracy|altitude|accuracy|speed") of the
// cache files of the folder.
std::vector<Place> cachedPlaces(const std::string& folder) {
  std::vector<Place> places;
  for (const std::filesystem::path& file : cacheFiles(folder)) {
    std::istringstream lines(readWholeFile(file.string()));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, '|');) {
        fields.push_back(field);
      }
      Place place;
      if (fields.size() == 8 && std::sscanf(fields[0].c_str(), "%lf", &place.latitude) == 1 &&
          std::sscanf(fields[1].c_str(), "%lf", &place.longitude) == 1) {
        places.push_back(place);
      }
    }
  }
  return places;
}

// Checks every place against the zones of the drive as it was reported.
void expectOutsideZones(const std::vector<Place>& places, const std::vector<DriveFix>& drive,
                        bool comesBack, const std::string& what) {
  const std::vector<double> along = pathMetres(drive);
  for (const Place& place : places) {
    std::size_t index = 0;
    while (index < drive.size() && !samePlace(drive[index].place, place)) {
      ++index;
    }
    ASSERT_LT(index, drive.size())
        << what << ": " << place.latitude << ' ' << place.longitude << " was never reported";
    EXPECT_GE(along[index], kZonePathMetres) << what << ": fix " << index << " in the start zone";
    EXPECT_GE(along.back() - along[index], kZonePathMetres)
        << what << ": fix " << index << " in the end zone";
    if (!comesBack) {
      EXPECT_GE(metresBetween(drive.front().place, place), kZoneAirMetres) << what << index;
      EXPECT_GE(metresBetween(drive.back().place, place), kZoneAirMetres) << what << index;
    }
  }
}

// The received places, in order, are the reported fixes from one index on, none left out.
void expectOneRun(const std::vector<Place>& places, const std::vector<DriveFix>& drive) {
  ASSERT_FALSE(places.empty());
  std::size_t first = 0;
  while (first < drive.size() && !samePlace(drive[first].place, places.front())) {
    ++first;
  }
  ASSERT_LE(first + places.size(), drive.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    ASSERT_TRUE(samePlace(drive[first + i].place, places[i]))
        << "received position " << i << " is not fix " << first + i;
  }
}

class FcdDrivesMonaco : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(cache_.path().empty());
    service_.start();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    startCollector();
  }

  void TearDown() override { stopCollector(); }

  // A collector of its own for each trip, with the seeded generator and the checks' clock.
  void startCollector() {
    auto generator = std::make_shared<std::mt19937>(58);
    FcdSeams seams;
    seams.nowMicros = [this] { return clock_.load(); };
    seams.draw = [generator](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(*generator);
    };
    // The checks step the collector themselves, one step per fix.
    VXFcd_UseSeams(seams, std::chrono::hours(1));
    VXFcdInitParams parameters;
    parameters.serverUrl = service_.serverUrl();
    parameters.cachePath = cache_.path();
    parameters.language = "en";
    parameters.pathSuffix = "drive";
    parameters.deviceId = "monaco-drive-device";
    parameters.app.name = "drives";
    parameters.app.version = "1.0";
    VXFcd_SetParameters(parameters);
    VXFcd_SetOnline(1);
    collector_ = VXFcd_Collector();
    ASSERT_NE(collector_, nullptr);
    stepUntilIdle();
  }

  void stopCollector() {
    collector_.reset();
    VXFcd_Destroy();
  }

  void stepUntilIdle() {
    for (int steps = 0; steps < kStepLimit && collector_->state() != FcdCollector::kIdle; ++steps) {
      collector_->step();
    }
    ASSERT_EQ(collector_->state(), FcdCollector::kIdle);
  }

  // Reports the drive's fixes a second apart in a car trip without a route, one collector step
  // after each, from the first on to `end` fixes or, with `afterFirstChunk`, that many fixes
  // after the first chunk left; then stops the trip and lets its final chunk go. Answers the
  // fixes reported.
  std::vector<DriveFix> driveTrip(const std::vector<DriveFix>& drive, std::size_t end,
                                  std::optional<std::size_t> afterFirstChunk = std::nullopt) {
    clock_ = kTripStartMicros;
    VXFcd_StartTrip(1, -1, &tripId_);
    EXPECT_FALSE(tripId_.empty());
    collector_->step();
    EXPECT_EQ(collector_->state(), FcdCollector::kRecord);
    std::vector<DriveFix> reported;
    for (std::size_t i = 0; i < std::min(end, drive.size()); ++i) {
      clock_ = kTripStartMicros + static_cast<int64_t>(i) * kMicrosPerFix;
      const DriveFix& fix = drive[i];
      VX_ReportNewPosition(fix.place.longitude, fix.place.latitude, fix.course, fix.speed,
                           fix.accuracy, 3.0, 50.0);
      reported.push_back(fix);
      collector_->step();
      if (afterFirstChunk && !firstChunkAt_ && chunkLeft()) {
        firstChunkAt_ = i;
        end = i + 1 + *afterFirstChunk;
      }
    }
    clock_ = clock_ + kMicrosPerFix;
    EXPECT_EQ(VXFcd_StopTrip(), 1);
    stepUntilIdle();
    return reported;
  }

  // A chunk was posted or cached.
  bool chunkLeft() { return !service_.packets().empty() || !cacheFiles(cache_.path()).empty(); }

  ScratchFolder cache_;
  standin::FcdUploadService service_;
  std::atomic<int64_t> clock_{kTripStartMicros};
  std::shared_ptr<FcdCollector> collector_;
  std::string tripId_;
  std::optional<std::size_t> firstChunkAt_;
};

struct DriveCase {
  const char* name;
  const char* drive;
  // All its fixes when 0.
  std::size_t fixes;
  // Comes back within 300 m of its start.
  bool comesBack;
};

TEST_F(FcdDrivesMonaco, UploadsOneRunOfTheDriveOutsideBothZones) {
  const DriveCase cases[] = {
      {"the 3 km crossing", "across", 0, false},
      {"the drive turning back halfway", "uturn", 0, true},
  };
  for (const DriveCase& drive : cases) {
    SCOPED_TRACE(drive.name);
    stopCollector();
    service_.reset();
    startCollector();
    const std::vector<DriveFix> fixes = readDrive(drive.drive);
    ASSERT_GT(fixes.size(), 250u);
    const std::vector<DriveFix> reported =
        driveTrip(fixes, drive.fixes == 0 ? fixes.size() : drive.fixes);
    // A chunk every 180 s: two chunks at least for the drives of four and a half minutes.
    EXPECT_GE(service_.acceptedPackets().size(), 2u);
    const std::vector<Place> received = receivedPlaces(service_, tripId_);
    expectOutsideZones(received, reported, drive.comesBack, drive.name);
    expectOneRun(received, reported);
    EXPECT_TRUE(cacheFiles(cache_.path()).empty());
  }
}

TEST_F(FcdDrivesMonaco, ATripOf200MetresUploadsNothing) {
  const std::vector<DriveFix> fixes = readDrive("across");
  const std::vector<double> along = pathMetres(fixes);
  std::size_t end = 0;
  while (end < fixes.size() && along[end] <= 200.0) {
    ++end;
  }
  driveTrip(fixes, end);
  for (const standin::FcdReceivedPacket& packet : service_.packets()) {
    EXPECT_TRUE(packet.positions.empty()) << packet.chunkId;
  }
  EXPECT_TRUE(cachedPlaces(cache_.path()).empty());
}

TEST_F(FcdDrivesMonaco, ATripEndingSoonAfterAChunkSendsNothingOfItsEndZone) {
  const std::vector<DriveFix> fixes = readDrive("across");
  const std::vector<double> along = pathMetres(fixes);
  // 20 s and, inside the least end zone, 5 s after the chunk.
  for (const std::size_t seconds : {20u, 5u}) {
    SCOPED_TRACE(seconds);
    stopCollector();
    service_.reset();
    firstChunkAt_.reset();
    startCollector();
    const std::vector<DriveFix> reported = driveTrip(fixes, fixes.size(), seconds);
    ASSERT_TRUE(firstChunkAt_.has_value());
    EXPECT_EQ(reported.size(), *firstChunkAt_ + 1 + seconds);
    const std::vector<standin::FcdReceivedPacket> packets = service_.acceptedPackets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.front().chunkId, 0);
    ASSERT_FALSE(packets.front().positions.empty());
    // The chunk held back the tail within the end distance of its last fix: the tail would
    // be the trip's end zone had the trip ended there, as it nearly did.
    const standin::FcdReceivedPosition& lastSent = packets.front().positions.back();
    std::size_t index = 0;
    while (index < reported.size() &&
           !samePlace(reported[index].place, {lastSent.latitude, lastSent.longitude})) {
      ++index;
    }
    ASSERT_LT(index, reported.size());
    EXPECT_GE(along[*firstChunkAt_] - along[index], kZonePathMetres);
    const std::vector<Place> received = receivedPlaces(service_, tripId_);
    expectOutsideZones(received, reported, false, "ending after a chunk");
    expectOneRun(received, reported);
  }
}

TEST_F(FcdDrivesMonaco, ChunksTheServiceRefusedWaitInTheCacheOutsideTheZonesAndGoLater) {
  const std::vector<DriveFix> fixes = readDrive("across");
  service_.setOffline(true);
  const std::vector<DriveFix> reported = driveTrip(fixes, fixes.size());
  EXPECT_TRUE(service_.acceptedPackets().empty());
  const std::vector<Place> cached = cachedPlaces(cache_.path());
  EXPECT_FALSE(cached.empty());
  expectOutsideZones(cached, reported, false, "cached");

  service_.setOffline(false);
  VXFcd_SetOnline(0);
  VXFcd_SetOnline(1);
  for (int steps = 0; steps < kStepLimit && !cacheFiles(cache_.path()).empty(); ++steps) {
    collector_->step();
  }
  EXPECT_TRUE(cacheFiles(cache_.path()).empty());
  const std::vector<Place> received = receivedPlaces(service_, tripId_);
  EXPECT_EQ(received.size(), cached.size());
  expectOutsideZones(received, reported, false, "sent from the cache");
  expectOneRun(received, reported);
}

}  // namespace
