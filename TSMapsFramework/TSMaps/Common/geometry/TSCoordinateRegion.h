#pragma once

#include "platform/location/Location.h"

// What a map view shows: a centre and a zoom level.
struct TSCoordinateRegion {
  platform::Location center;
  float zoomLevel = 0.0f;

  bool operator==(const TSCoordinateRegion&) const = default;
};
