/*
 * Keeps the getter that routing uses to find its traffic source in an atomic function pointer, so
 * one thread can swap it while others call it; by default it answers
 * TrafficManager::getInstance().
 */
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

#include <atomic>

#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

std::shared_ptr<RoutingTrafficSource> runningManager() {
  return TrafficManager::getInstance();
}

std::atomic<RoutingTrafficSourceGetter> registeredGetter{&runningManager};

}  // namespace

void setRoutingTrafficSourceGetter(RoutingTrafficSourceGetter getter) {
  registeredGetter.store(getter != nullptr ? getter : &runningManager);
}

std::shared_ptr<RoutingTrafficSource> runningRoutingTrafficSource() {
  return registeredGetter.load()();
}
