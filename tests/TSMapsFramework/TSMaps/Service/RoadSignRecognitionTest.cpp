// The road-sign recognition containers: the service's stored objects and counters, the
// settings' defaults and the run log files under the application's library folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "TSMapsFramework/TSMaps/Service/TSRoadSignRecognitionLogger.h"
#include "TSMapsFramework/TSMaps/Service/TSRoadSignRecognitionService.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/clock/WallClock.h"
#include "platform/sensors/CaptureConnection.h"
#include "platform/sensors/CaptureSession.h"
#include "platform/sensors/MotionManager.h"
#include "platform/sensors/VideoPreviewLayer.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh service holds zero counts and null pointers; each setter is read back by its getter.
TEST(RoadSignRecognitionTest, ANewServiceHoldsNothingAndStoresWhatItIsGiven) {
  TSRoadSignRecognitionService service;
  EXPECT_EQ(service.nrPartialSings(), 0);
  EXPECT_EQ(service.nrCompleteSings(), 0);
  EXPECT_EQ(service.imageNr(), 0);
  EXPECT_EQ(service.delegate(), nullptr);
  EXPECT_EQ(service.settings(), nullptr);
  EXPECT_EQ(service.roadSignRecognitionView(), nullptr);
  EXPECT_EQ(service.captureSession(), nullptr);
  EXPECT_EQ(service.captureConnection(), nullptr);
  EXPECT_EQ(service.videoLayer(), nullptr);
  EXPECT_EQ(service.motionManager(), nullptr);

  const auto settings = TSRoadSignRecognitionSettings::settings();
  // Defaults of the shared settings factory: type 0, country code 27 and half-size tile factors.
  EXPECT_EQ(settings->type(), 0);
  EXPECT_EQ(settings->countryCode(), 27);
  EXPECT_EQ(settings->imageTileWidthFactor(), 0.5f);
  EXPECT_EQ(settings->imageTileHeightFactor(), 0.5f);

  const auto session = std::make_shared<platform::CaptureSession>();
  const auto connection = std::make_shared<platform::CaptureConnection>();
  const auto layer = std::make_shared<platform::VideoPreviewLayer>();
  const auto motion = std::make_shared<platform::MotionManager>();
  // Not const, so the test can drop its only reference later.
  auto delegate = std::make_shared<TSRoadSignRecognitionServiceDelegate>();
  service.setSettings(settings);
  service.setCaptureSession(session);
  service.setCaptureConnection(connection);
  service.setVideoLayer(layer);
  service.setMotionManager(motion);
  service.setDelegate(delegate);
  service.setNrPartialSings(4);
  service.setNrCompleteSings(2);
  service.setImageNr(17);
  EXPECT_EQ(service.settings(), settings);
  EXPECT_EQ(service.captureSession(), session);
  EXPECT_EQ(service.captureConnection(), connection);
  EXPECT_EQ(service.videoLayer(), layer);
  EXPECT_EQ(service.motionManager(), motion);
  EXPECT_EQ(service.delegate(), delegate);
  EXPECT_EQ(service.nrPartialSings(), 4);
  EXPECT_EQ(service.nrCompleteSings(), 2);
  EXPECT_EQ(service.imageNr(), 17);
  // This drops the last shared reference, so a null result shows the service holds the delegate
  // without keeping it alive.
  delegate.reset();
  EXPECT_EQ(service.delegate(), nullptr) << "the delegate is not owned";
}

// Fixes the wall clock so log file names, which are built from the local date and minute, are
// known in advance.
class RoadSignLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 14 April 2015, 09:30:10 in the device's zone.
    std::tm local{};
    // std::tm counts years from 1900 (115 is 2015) and months from zero (3 is April); tm_isdst -1
    // lets mktime decide daylight saving.
    local.tm_year = 115;
    local.tm_mon = 3;
    local.tm_mday = 14;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 10;
    local.tm_isdst = -1;
    platform::WallClock::setForTesting(std::chrono::system_clock::from_time_t(std::mktime(&local)));
  }
  void TearDown() override {
    // The logger is shared, so closing its file and restoring the clock keep the next test
    // starting from handle -1 and the real time.
    TSRoadSignRecognitionLogger::sharedInstance().closeFile();
    platform::WallClock::resetForTesting();
  }
  static fs::path folder() {
    // Log files live in a "RoadSignDetectionLogs" folder inside the application's library folder.
    return platform::AppFolders::standard().library() / "RoadSignDetectionLogs";
  }

  KitBundleFixture bundle;
};

TEST_F(RoadSignLoggerTest, TwoFilesInOneMinuteAreOneFileOpenedAgain) {
  TSRoadSignRecognitionLogger& logger = TSRoadSignRecognitionLogger::sharedInstance();
  EXPECT_EQ(logger.fileHandle(), -1);
  logger.createNewLogFile();
  const int first = logger.fileHandle();
  ASSERT_GE(first, 0);
  // The name takes the form "dd-MM-yyyy HH_mm.log", from the fixed time 09:30:10.
  const fs::path file = folder() / "14-04-2015 09_30.log";
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  { std::ofstream(file, std::ios::app) << "kept"; }
  // The message adds no bytes: the size check below still finds exactly the 4 bytes of "kept".
  logger.logMessage("dropped");
  // 09:30:10 + 40 s = 09:30:50, still minute 09:30, so the same name is produced.
  platform::WallClock::advanceForTesting(40s);
  logger.createNewLogFile();
  EXPECT_GE(logger.fileHandle(), 0);
  // The folder still holds a single file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::file_size(file), 4u) << "an existing file is opened, not replaced";

  logger.closeFile();
  EXPECT_EQ(logger.fileHandle(), -1);
  logger.closeFile();
  EXPECT_EQ(logger.fileHandle(), -1) << "with none open only the handle is cleared";

  // 09:30:50 + 60 s = 09:31:50, a new minute and hence a new file name.
  platform::WallClock::advanceForTesting(60s);
  logger.createNewLogFile();
  EXPECT_TRUE(fs::is_regular_file(folder() / "14-04-2015 09_31.log"));
}

}  // namespace
