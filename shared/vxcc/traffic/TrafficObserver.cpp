#include "shared/vxcc/traffic/TrafficObserver.h"

// Leaving the manager's lists is the traffic manager's part: it unregisters an observer
// that is destroyed while registered.
TrafficObserver::~TrafficObserver() = default;

void TrafficObserver::trafficCleanUp(const std::vector<uint32_t>&) {}

void TrafficObserver::onRouteTrafficUpdate(float, float) {}
