#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "platform/speech/PlaybackClock.h"
#include "platform/speech/SpeechOutput.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RecordingNavigationDelegate.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RecordingPlayerDelegate.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RoutingServiceFixture.h"

// A short drive across Monaco, simulated along a route computed on the device, with advice
// spoken as text: the navigation delegate hears the advice in route order and the distance
// fall to the destination, and every new advice is spoken into a WAV file of its own.

namespace {

class NavigationDriveTest : public RoutingServiceFixture {
 protected:
  // The drive ends about 600 m along the car route from the harbour's quay up the hill.
  static constexpr platform::Location kHarbour{43.7384, 7.4246};
  static constexpr double kDriveLength = 600.0;
  // Metres per simulation step of 300 ms.
  static constexpr int kSimulationStep = 40;

  void SetUp() override {
    RoutingServiceFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    speechFolder = bundle.root() / "speech";
    std::filesystem::create_directories(speechFolder);
    platform::SpeechOutput::shared().setClock(platform::PlaybackClock::unpaced());
    platform::SpeechOutput::shared().setFolder(speechFolder, "drive-");
    TSTTSPlayer::sharedInstance()->setDelegate(player);
    auto advisor = std::make_shared<TSAdvisorSettings>();
    advisor->setAdvisorType(1);
    service->setAdvisorConfigurationSettings(advisor);
    service->setNavigationDelegate(listener);
  }

  void TearDown() override {
    if (service != nullptr) {
      service->stopNavigation();
    }
    platform::SpeechOutput::shared().setFolder(std::nullopt);
    TSTTSPlayer::releaseSharedInstanceForTesting();
    RoutingServiceFixture::TearDown();
  }

  // The point the given length along the line of points.
  static platform::Location pointAlong(const std::vector<platform::Location>& line, double length) {
    for (std::size_t i = 1; i < line.size(); ++i) {
      length -= line[i - 1].distanceFrom(line[i]);
      if (length <= 0) {
        return line[i];
      }
    }
    return line.empty() ? platform::Location{} : line.back();
  }

  std::vector<std::filesystem::path> wavFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(speechFolder)) {
      if (entry.path().extension() == ".wav") {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::filesystem::path speechFolder;
  std::shared_ptr<RecordingNavigationDelegate> listener =
      std::make_shared<RecordingNavigationDelegate>();
  std::shared_ptr<RecordingPlayerDelegate> player = std::make_shared<RecordingPlayerDelegate>();
};

TEST_F(NavigationDriveTest, ASimulatedDriveTellsItsAdviceAndSpeaksEachNewOne) {
  auto route = demoRoute();
  route->setStartCoordinate(kHarbour);
  const std::shared_ptr<TSRouteInformation> whole = computeRoute(*route);
  ASSERT_NE(whole, nullptr);
  route->setDestinationCoordinate(
      pointAlong(service->routeCoordinatesForRouteWithId(static_cast<int32_t>(whole->routeID())),
                 kDriveLength));
  ASSERT_NE(computeRoute(*route), nullptr);
  const std::vector<std::shared_ptr<TSRouteAdvice>> advice =
      service->routeAdviceListWithDistanceFormat(0);
  ASSERT_GE(advice.size(), 2u);

  auto navigation = TSNavigationSettings::navigationSettings();
  navigation->setNavigationType(TSNavigationTypeSimulation);
  ASSERT_TRUE(service->startNavigationWithSettings(navigation));
  ASSERT_TRUE(TSPositionerService::sharedInstance()->increaseRouteSimulationSpeed(kSimulationStep));

  // Meanwhile the main thread changes the settings and asks for a picture and the advice list,
  // which the engine makes with the one advisor that the drive uses.
  const auto colours = TSVisualAdviceConfiguration::visualAdviceColor();
  int round = 0;
  const bool arrived = pumpUntil([&] {
    if (++round % 8 == 0) {
      service->changeNavigationSettings(navigation);
      service->visualAdviceImageForRouteAdvice(*advice.front(), *colours);
      service->routeAdviceListWithDistanceFormat(0);
    }
    return listener->heard("Destination");
  });
  ASSERT_TRUE(arrived);
  service->stopNavigation();

  std::vector<int> adviceIDs;
  std::vector<int> distances;
  std::vector<std::string> instructions;
  for (const std::string& text : RecordingNavigationDelegate::texts(listener->take())) {
    if (text.starts_with("AdviceID ")) {
      adviceIDs.push_back(std::stoi(text.substr(9)));
    } else if (text.starts_with("Distance ")) {
      distances.push_back(std::stoi(text.substr(9)));
    } else if (text.starts_with("FilteredInstruction ")) {
      instructions.push_back(text.substr(20, text.rfind(' ') - 20));
    }
  }
  ASSERT_GE(adviceIDs.size(), 2u);
  EXPECT_TRUE(std::is_sorted(adviceIDs.begin(), adviceIDs.end())) << "in route order";
  ASSERT_GE(distances.size(), 2u);
  EXPECT_TRUE(std::is_sorted(distances.rbegin(), distances.rend())) << "falling";

  ASSERT_FALSE(instructions.empty());
  EXPECT_TRUE(pumpUntil([&] { return wavFiles().size() >= instructions.size(); }));
  EXPECT_EQ(wavFiles().size(), instructions.size()) << "one file per new advice";
  EXPECT_EQ(player->spoken(), instructions) << "each file speaks its advice";
}

}  // namespace
