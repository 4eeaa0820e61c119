#include "shared/vxcc/positioning/MapMatcher.h"

#include <gtest/gtest.h>

#include "shared/vxcc/router/RouteManager.h"

namespace {

TEST(MapMatcherTest, WorkerRunsUntilShutdownAndSettingsStick) {
  RouteManager routes(nullptr, "", "en", "", VxRouterInitParameters{});
  auto* matcher = new MapMatcher(nullptr, &routes, VxRouterInitParameters{}, true);
  EXPECT_TRUE(matcher->workerRunning());
  matcher->setInitParameter(750);
  matcher->setAdviceFlags(true, false);
  EXPECT_EQ(matcher->adviceDistance(), 750);
  EXPECT_TRUE(matcher->adviceOnNewRoute());
  EXPECT_FALSE(matcher->adviceOnReroute());

  for (const auto& [type, accepted] : {std::pair{0, true}, std::pair{2, true}, std::pair{1, true},
                                       std::pair{3, false}, std::pair{-1, false}}) {
    EXPECT_EQ(matcher->selectPositioner(type), accepted) << type;
  }
  EXPECT_EQ(matcher->sourceType(), MapMatcher::kReplaySource);

  matcher->shutdown();
  EXPECT_FALSE(matcher->workerRunning());
  delete matcher;
  routes.shutdown();
}

}  // namespace
