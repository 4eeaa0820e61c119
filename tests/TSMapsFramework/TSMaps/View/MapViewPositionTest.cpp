// The device's position on the map view over the real kit: fixes given to the device reach
// the kit positioner's location manager, the engine's matcher and the position smoother, and
// the marker stands, and moves, where they say. Each test runs in a process of its own.

#include <chrono>
#include <cmath>
#include <filesystem>

#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "platform/image/PNGReader.h"
#include "platform/location/LocationDevice.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kFixLatitude = 43.7370;
constexpr double kFixLongitude = 7.4250;
// 50 m east of the fix.
constexpr double kEastLongitude = kFixLongitude + 50.0 / (111195.08 * 0.72229);

platform::Location fixAt(double latitude, double longitude) {
  return {.latitude = latitude, .longitude = longitude, .horizontalAccuracy = 10};
}

class MapViewPositionTest : public MapViewFixture {
 protected:
  void SetUp() override {
    MapViewFixture::SetUp();
    useBuiltStyleImages();
    showMapAt({{kFixLatitude, kFixLongitude}, 16.0f});
  }
  void TearDown() override {
    platform::LocationDevice::setServicesEnabled(true);
    MapViewFixture::TearDown();
  }

  static double currentLatitude() {
    double position[3] = {0, 0, -1};
    VX_GetCurrentPosition(0, position);
    return position[0];
  }
  static double markerX() {
    double x = 0;
    double y = 0;
    VXEngineState::instance().renderer->getCCPPositionMercator(x, y);
    return x;
  }
  // Whether the marker answers at any point of the view: a grid 7 points apart leaves no
  // point further than 5 from it.
  static bool markerAnywhere() {
    for (double y = 0; y <= kWindowFrame.size.height; y += 7) {
      for (double x = 0; x <= kWindowFrame.size.width; x += 7) {
        if (VX_IsCCPAtPosition(x, y, 5.0)) {
          return true;
        }
      }
    }
    return false;
  }
};

TEST_F(MapViewPositionTest, AFixBecomesTheMarkerAndASecondOneIsPlayedBack) {
  EXPECT_FALSE(markerAnywhere()) << "no fix, no marker";

  const auto given = Clock::now();
  ASSERT_TRUE(platform::LocationDevice::deliverFix(fixAt(kFixLatitude, kFixLongitude)));
  ASSERT_TRUE(pumpUntil([] { return currentLatitude() == kFixLatitude; }));
  EXPECT_LT(Clock::now() - given, 2s);
  const auto positioner = TSPositionerService::sharedInstance();
  EXPECT_EQ(positioner->currentCoordinate(), fixAt(kFixLatitude, kFixLongitude));
  const TSPositionerService::MatchedPosition matched = positioner->currentMatchedPosition();
  EXPECT_EQ(matched.longitude, kFixLongitude);
  EXPECT_EQ(matched.latitude, kFixLatitude);
  EXPECT_EQ(positioner->gpsAccuracyLevel(), VX_GetGpsAccuracy());
  EXPECT_EQ(positioner->gpsAccuracyLevel(), 3);
  EXPECT_EQ(positioner->currentSpeed(), VX_GetCurrentSpeed());

  // The first fix sets the marker at once, as soon as the matcher samples it. The second fix
  // is timed from then: a sample late on a loaded machine would otherwise shorten the gap the
  // smoother sees below the second it needs before playing a move back.
  const double firstX = gpsToMercator(kFixLongitude, kFixLatitude).x;
  ASSERT_TRUE(pumpUntil([&] { return markerX() == static_cast<int32_t>(firstX); }));
  const auto placed = Clock::now();
  ASSERT_TRUE(settle());
  const platform::Point point = screenPointOf({kFixLatitude, kFixLongitude});
  EXPECT_TRUE(VX_IsCCPAtPosition(point.x, point.y, 5.0));
  const auto icon =
      platform::readPNGFile(std::filesystem::path(YPK_BUILT_STYLES) / "DayStyle" / "ccp@2x.png");
  ASSERT_TRUE(icon.ok());
  const auto& image = icon.value();
  const std::size_t centre =
      (static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2) * 4;
  const auto drawn = screenshot().pixel(static_cast<int>(point.x * kScreenScale),
                                        static_cast<int>(point.y * kScreenScale));
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_NEAR(drawn[channel], image.pixels[centre + channel], 3) << channel;
  }

  // A second fix 50 m east, 1.5 s after the first: played back, not jumped to.
  platform::MainLoop::runFor(1500ms - (Clock::now() - placed));
  ASSERT_TRUE(platform::LocationDevice::deliverFix(fixAt(kFixLatitude, kEastLongitude)));
  const double secondX = gpsToMercator(kEastLongitude, kFixLatitude).x;
  const auto second = Clock::now();
  bool between = false;
  while (Clock::now() - second < 5s && markerX() != static_cast<int32_t>(secondX)) {
    platform::MainLoop::runFor(20ms);
    between = between || (markerX() > static_cast<int32_t>(firstX) &&
                          markerX() < static_cast<int32_t>(secondX));
  }
  EXPECT_TRUE(between) << "the marker passed between the two fixes";
  EXPECT_EQ(markerX(), static_cast<int32_t>(secondX)) << "on the second fix within 5 s";
  ASSERT_TRUE(settle());
  const platform::Point east = screenPointOf({kFixLatitude, kEastLongitude});
  EXPECT_TRUE(VX_IsCCPAtPosition(east.x, east.y, 5.0));
}

TEST_F(MapViewPositionTest, NoPositionBurstsFailuresAndServicesOff) {
  // (0, 0) is no position: the engine keeps none and draws no marker.
  ASSERT_TRUE(platform::LocationDevice::deliverFix(fixAt(0, 0)));
  platform::MainLoop::runFor(1s);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(markerAnywhere());
  EXPECT_EQ(currentLatitude(), 0);

  // A burst in one main-loop turn: the marker ends on the last fix. The matcher samples the
  // newest fix every 300 ms and the smoother plays a move only once a second of it is pending,
  // so a burst sampled twice would leave the marker short of a near last fix until the next
  // fix came; the last one lies beyond the smoother's jump distance (about 720 m here) from
  // every other, so it is shown at once however the matcher samples the burst. Zoom 14 keeps
  // it on the screen.
  mapView->setVisibleRegion({{kFixLatitude, kFixLongitude}, 14.0f});
  ASSERT_TRUE(settle());
  for (int i = 1; i < 1000; ++i) {
    platform::LocationDevice::deliverFix(fixAt(kFixLatitude + i * 0.000001, kFixLongitude));
  }
  const double last = kFixLatitude - 0.009;
  platform::LocationDevice::deliverFix(fixAt(last, kFixLongitude));
  ASSERT_TRUE(pumpUntil([last] { return currentLatitude() == last; }));
  ASSERT_TRUE(settle());
  const platform::Point point = screenPointOf({last, kFixLongitude});
  EXPECT_TRUE(pumpUntil([point] { return VX_IsCCPAtPosition(point.x, point.y, 5.0); }));

  // A failure: the engine's accuracy drops to poor; no delegate hears of it.
  newApiLines();
  platform::LocationDevice::deliverFailure(1);
  ASSERT_TRUE(pumpUntil([] { return VX_GetGpsAccuracy() == 1; }));
  EXPECT_NE(newApiLines().find("\tVX_ReportLocationUnknown\n"), std::string::npos);
  EXPECT_NE(kitLog().find("positionerDidFailWithError: invalid delegate"), std::string::npos);

  EXPECT_TRUE(TSPositionerService::isLocationEnabled());
  platform::LocationDevice::setServicesEnabled(false);
  EXPECT_FALSE(TSPositionerService::isLocationEnabled());
}

}  // namespace
