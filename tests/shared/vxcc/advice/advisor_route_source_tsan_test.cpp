// The route manager as the advisor's source of the followed route: it answers at once, also
// while the routing thread holds the manager's mutex.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "shared/vxcc/advice/AdviceRouteSource.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/router/manager/RouteManager.h"

namespace {

// The routing thread takes the manager's mutex now and then: a free manager answers soon.
bool readWhenFree(AdviceRouteSource& source, std::shared_ptr<CRoute>& route) {
  for (int attempt = 0; attempt < 5000; ++attempt) {
    if (source.tryCurrentRoute(route)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(AdvisorRouteSourceTsanTest, TheManagerAnswersFalseAtOnceWhileItsMutexIsHeld) {
  const std::unique_ptr<RouteManager> manager(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{}));
  TsAdvisor advisor;
  advisor.routeManager = manager.get();
  AdviceRouteSource& source = *advisor.routeManager.load();

  const auto earlier = std::make_shared<CRoute>(1, std::string());
  std::shared_ptr<CRoute> seen = earlier;
  // A shown route's box is handed over under the manager's mutex: the advisor's thread asks
  // meanwhile. Were it to wait, the join would never return.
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

  ASSERT_TRUE(readWhenFree(source, seen));
  EXPECT_EQ(seen, route);
  manager->shutdown();
}

}  // namespace
