#pragma once

#include <cstdint>
#include <map>

// A traffic incident along a route: its id and the metres from the traveller to it (-1
// behind the traveller). Ordered by the id alone, so a route lists each incident once.
struct VXIncidentIdAndDistance {
  int32_t incidentId = 0;
  int32_t distance = 0;

  bool operator<(const VXIncidentIdAndDistance& other) const {
    return incidentId < other.incidentId;
  }
};

// Seconds from the traveller to the incident (-1 behind the traveller) and the metres of
// the route it covers.
struct VXIncidentTimeAndLength {
  int32_t time = 0;
  int32_t length = 0;
};

using VXIncidentsOnRoute = std::map<VXIncidentIdAndDistance, VXIncidentTimeAndLength>;
