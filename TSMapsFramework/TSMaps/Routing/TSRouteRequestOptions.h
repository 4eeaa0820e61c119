#pragma once

#include "shared/vxcc/router/vocabulary/VXRouteRequestOptions.h"

class TSRouteSettings;

// The engine's options of a route request, field by field from the settings. Rendering is
// off without a map view to draw on. Fewer than two routes ask no alternatives; two or more
// ask the settings' alternative kinds when there are any, else the engine's default
// alternatives (with traffic when routing uses traffic). Empty via points and alternative
// kinds are skipped.
VXRouteRequestOptions tsRouteRequestOptions(const TSRouteSettings& settings, bool hasMapView);
