#pragma once

#include <string>
#include <vector>

#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/advice/pictures/VXAdvisorColor.h"
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"

// Advice, its crossing pictures and the route's split drawing through the flat interface.
// Each writes its API line first; those needing the engine do nothing, or answer false,
// without it. Callbacks may be set before the engine starts.

// Writes the crossing's picture in the map style's advice sizes at the display density, in
// the colours given, as a PNG file at `path`, its folders created. True when written.
bool VX_RenderCrossingAdviceInPngFile(const VXCrossingDescriptor& crossing, const char* path,
                                      const VisualAdviceColors& colours);
// Replaces the application's colours per country and street type, and forgets the pictures
// the map matcher rendered with the old ones.
bool VX_SetVisualAdvisorColors(const std::vector<VXAdvisorColor>& colours);

// Metres per second above the limit before a speed warning, outside cities and in them; -1
// switches warnings off there.
void VX_SetSpeedLimitOutsideCity(double threshold);
void VX_SetSpeedLimitInCity(double threshold);
// Announces the speed limit of the road the matcher is on, when it knows one. Needs the
// matcher.
void VX_SaySpeedLimitWarning();
// The distance as display text in the advisor's measurement unit.
void VX_FormatDistanceForDisplay(int distance, std::string& text);
// 2 metres and kilometres, 3 yards and miles, 4 feet and miles.
void VX_SetMeasurementUnit(int unit);
void VX_SetSignalNewAdviceCallback(VXSignalNewAdviceCallback callback);
// Every advice of the route with the id, in route order, into `advice` (emptied first);
// their crossing pictures are drawn into the "list" subfolder of the route's folder as 1.png,
// 2.png and so on. The advisor is left without advice. Empty for a route the route manager
// does not hold; nothing at all for a null list.
void VX_GetAdviceList(int routeId, std::vector<VXAdviceInfoExport>* advice);
// Navigation draws the route split at the position. Needs the renderer.
void VX_SetSplitRoute(int on);
void VX_SetTrafficUpdateCallback(VXTrafficUpdateCallback callback);
void VX_SetTrafficInfoRefreshedCallback(VXNotifyCallback callback);
