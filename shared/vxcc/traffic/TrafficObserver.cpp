#include "shared/vxcc/traffic/TrafficObserver.h"

#include "shared/vxcc/traffic/RoutingTrafficSource.h"

// No list may keep a pointer to a destroyed observer, whichever list it is on. An observer
// that may be notified while it is destroyed unregisters in its own destructor as well: by
// the time this one runs, its overrides are gone.
TrafficObserver::~TrafficObserver() {
  if (const std::shared_ptr<RoutingTrafficSource> source = runningRoutingTrafficSource()) {
    source->forgetObserver(this);
  }
}

void TrafficObserver::trafficCleanUp(const std::vector<uint32_t>&) {}

void TrafficObserver::onRouteTrafficUpdate(float, float) {}
