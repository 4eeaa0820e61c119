#include "shared/vxcc/traffic/TrafficObserver.h"

#include "shared/vxcc/traffic/RoutingTrafficSource.h"

// The manager's list must not keep a pointer to a destroyed observer. A derived observer
// that may still be notified unregisters in its own destructor: by the time this one runs,
// its overrides are gone.
TrafficObserver::~TrafficObserver() {
  if (const std::shared_ptr<RoutingTrafficSource> source = runningRoutingTrafficSource()) {
    source->removeRoutingObserver(this);
  }
}

void TrafficObserver::trafficCleanUp(const std::vector<uint32_t>&) {}

void TrafficObserver::onRouteTrafficUpdate(float, float) {}
