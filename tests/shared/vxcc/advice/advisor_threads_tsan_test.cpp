// The one advisor shared by the engine's threads while a route is followed: the matcher
// advances and checks speeds, the interface switches settings and takes advice lists, the
// place tracker builds its advice and warnings, and the kit sets and clears the slots.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "tests/shared/vxcc/advice/AdviceUpdatesFixture.h"

namespace {

const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kEnglish = kBundle + "/Languages/en_us/advisor_configfiles";
const std::string kGerman = kBundle + "/Languages/de/advisor_configfiles";

std::atomic<TsAdvisor*> sharedAdvisor{nullptr};
std::atomic<int> adviceHeard{0};
std::atomic<int> speedReports{0};

// A receiver that calls back into the advisor: were a report sent while the advisor's mutex
// is held, it would wait for itself.
void adviceIntoTheAdvisor(const std::vector<std::string>& /*tokens*/, int /*flag*/,
                          const std::string& /*text*/) {
  TsAdvisor& advisor = *sharedAdvisor.load();
  std::lock_guard guard(advisor.mutex);
  ++adviceHeard;
}

void recordSpeed(int /*exceeded*/, const std::vector<std::string>& /*tokens*/,
                 const std::string& /*text*/) {
  ++speedReports;
}

class AdvisorThreadsTsanTest : public AdviceUpdatesFixture {};

TEST_F(AdvisorThreadsTsanTest, MatcherInterfaceAndPlaceTrackerShareTheAdvisor) {
  sharedAdvisor = &advisor;
  ASSERT_TRUE(advisor.setConfigurationPath(kEnglish));
  advisor.speedToleranceInCity = 1.0;
  advisor.speedToleranceOutsideCity = 1.0;
  const std::shared_ptr<CRoute> route = publishRoute(7);
  for (const std::shared_ptr<RouteItem>& item : route->items) {
    item->setSpeedLimit(50);
  }
  advisor.onRouteAcknowledged();

  std::atomic<bool> matcherDone{false};
  std::atomic<int> adviceListsTaken{0};
  std::atomic<int> placeAdvice{0};

  // The matcher drives the route again and again, speeding on every other fix.
  std::thread matcher([&] {
    for (int lap = 0; lap < 8; ++lap) {
      for (double before = kApproachMetres - 50; before > 0; before -= 60) {
        placeBefore(*route, 0, before);
        advisor.updateAdviceOnRoute(atX, atY);
        advisor.checkSpeedOnRoute(static_cast<int>(before) % 120 < 60 ? 20.0 : 10.0,
                                  route->items[0], 0);
      }
      for (double before = kFinalMetres - 20; before > 0; before -= 60) {
        placeBefore(*route, 1, before);
        advisor.updateAdviceOnRoute(atX, atY);
      }
      advisor.updateAdviceAtLocation(atX, atY);
      advisor.onRouteAcknowledged();
    }
    matcherDone = true;
  });

  // The interface switches language, unit, speech and folders and takes advice lists.
  std::thread interface([&] {
    for (int round = 0; !matcherDone; ++round) {
      advisor.setLanguage(round % 2 == 0 ? "de" : "en-US");
      advisor.setMeasurementUnit(2 + round % 3);
      advisor.setTextToSpeechConfigPath(round % 2 == 0 ? kGerman : kEnglish);
      advisor.setTextToSpeech(round % 3 != 0);
      if (round % 5 == 4) {
        advisor.setConfigurationPath(kEnglish);
      }
      advisor.reloadAdvicePlaces(round % 2 == 0 ? kBundle + "/Pedestrian" : kBundle);
      advisor.generateAdviceForRoute(route.get(), false);
      {
        std::lock_guard guard(advisor.mutex);
        adviceListsTaken += advisor.adviceList.empty() ? 0 : 1;
      }
      advisor.resetAdvice();
      static_cast<void>(advisor.formatDistanceForDisplay(round * 137));
    }
  });

  // The place tracker builds the advice of its route and warns of places.
  std::thread tracker([&] {
    while (!matcherDone) {
      std::vector<std::shared_ptr<TsAdvice>> advice;
      advisor.createPoiAdvice(route.get(), advice);
      placeAdvice += static_cast<int>(advice.size());
      advisor.buildPoiWarning("speed_camera", 300);
      advisor.saySpeedLimit(2, 50);
    }
  });

  // The kit sets and clears the two slots meanwhile.
  std::thread kit([&] {
    for (int round = 0; !matcherDone; ++round) {
      VXCallbackRegistry& slots = VXCallbackRegistry::instance();
      if (round % 2 == 0) {
        slots.set(kSignalNewAdviceSlot, VXSignalNewAdviceCallback{nullptr});
        slots.set(kSpeedExceededSlot, &recordSpeed);
      } else {
        slots.set(kSignalNewAdviceSlot, &adviceIntoTheAdvisor);
        slots.set(kSpeedExceededSlot, VXSpeedExceededCallback{nullptr});
      }
      std::this_thread::yield();
    }
  });

  matcher.join();
  interface.join();
  tracker.join();
  kit.join();
  VXCallbackRegistry::instance().set(kSpeedExceededSlot, VXSpeedExceededCallback{nullptr});

  EXPECT_GT(adviceHeard.load() + NewAdviceRecorder::instance().take().size(), 0u);
  EXPECT_GT(adviceListsTaken.load(), 0);
  EXPECT_GT(placeAdvice.load(), 0);
  std::lock_guard guard(advisor.mutex);
  EXPECT_TRUE(advisor.adviceList.empty()) << "every list was reset";
}

}  // namespace
