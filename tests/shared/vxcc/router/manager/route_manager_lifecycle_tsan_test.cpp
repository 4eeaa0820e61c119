#include "shared/vxcc/router/manager/RouteManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

RouteManager* newManager() {
  return RouteManager::createInstance(nullptr, "http://routes.example/", "en", "/tmp/advice",
                                      VxRouterInitParameters{});
}

TEST(RouteManagerTest, RoutingThreadRunsUntilShutdownAndShutdownIsFinal) {
  RouteManager* manager = newManager();
  EXPECT_TRUE(manager->routingThreadRunning());
  EXPECT_EQ(manager->routeServerUrl(), "http://routes.example/");
  manager->setOnline(false);
  manager->setOnline(true);
  manager->shutdown();
  EXPECT_FALSE(manager->routingThreadRunning());
  EXPECT_TRUE(manager->isShuttingDown());
  manager->shutdown();
  manager->cancelForMapUpdate();
  EXPECT_EQ(manager->pendingKind(), 0);
  EXPECT_EQ(manager->routeState(), 0);
  delete manager;
}

TEST(RouteManagerTest, MapUpdateCancelIsTakenUpByTheRoutingThread) {
  RouteManager* manager = newManager();
  manager->cancelForMapUpdate();
  EXPECT_EQ(manager->routeState(), RouteManager::kRouteStateCancelledForMapUpdate);
  for (int wait = 0; wait < 500 && manager->pendingKind() != 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(manager->pendingKind(), 0);
  EXPECT_EQ(manager->pendingFlags() & RouteManager::kPendingMapUpdateFlag, 0u);
  manager->setServerTexts("http://b.example/", "router", "");
  EXPECT_EQ(manager->routerServiceName(), "router");
  EXPECT_EQ(manager->routerVersion(), "");
  delete manager;
}

}  // namespace
