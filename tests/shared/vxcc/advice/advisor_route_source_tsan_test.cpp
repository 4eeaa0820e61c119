// The route manager as the advisor's source of the followed route: it answers at once, also
// while the routing thread holds the manager's mutex.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "shared/vxcc/advice/AdviceRouteSource.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/router/manager/RouteManager.h"

namespace {

TEST(AdvisorRouteSourceTsanTest, TheManagerAnswersFalseAtOnceWhileItsMutexIsHeld) {
  const std::unique_ptr<RouteManager> manager(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{}));
  TsAdvisor advisor;
  advisor.routeManager = manager.get();
  AdviceRouteSource& source = *advisor.routeManager.load();

  const auto earlier = std::make_shared<CRoute>(1, std::string());
  std::shared_ptr<CRoute> seen = earlier;
  ASSERT_TRUE(source.tryCurrentRoute(seen)) << "a free manager answers";
  EXPECT_NE(seen, earlier);

  // A shown route's box is handed over under the manager's mutex: the advisor's thread asks
  // meanwhile. Were it to wait, the join would never return.
  seen = earlier;
  bool answeredWhileHeld = true;
  manager->setRouteBoxSink([&](const MercatorBox&) {
    std::thread advisorThread([&] { answeredWhileHeld = source.tryCurrentRoute(seen); });
    advisorThread.join();
  });
  auto route = std::make_shared<CRoute>(7, std::string());
  route->setStatus(eSUCCESS);
  route->source = CRouterOutput::kSourceOnboard;
  manager->publishRoute(route, SRouteManagerInput());
  EXPECT_FALSE(answeredWhileHeld);
  EXPECT_EQ(seen, earlier) << "the caller's route stays as it was";

  ASSERT_TRUE(source.tryCurrentRoute(seen));
  EXPECT_EQ(seen, route);
  manager->shutdown();
}

}  // namespace
