#pragma once

// How the map follows the device: the position source, navigation, position smoothing,
// matching, following the position and the heading, the pre-navigation flag, the device
// orientation and the matcher's debug drawing. Each writes its API line first; those
// answering a bool answer false, and change nothing, while the matcher is not up.

// 0 the device's fixes, 1 a replayed log, 2 a simulated drive; false for any other source.
bool VX_SelectPositioner(int source);
// Navigation mode 0 none, 1 replayed log, 2 simulation, 4 real GPS: the matcher's modes, the
// renderer's, and the route manager's following of the current route; a change of mode
// starts or stops the floating-car-data trip.
bool VX_Navigate(const int& mode);
// Route following's tuning: kind 0 tolerant, 1 the defaults, 2 quick to leave the route, 3 the
// given factor, base (not finite: refused) and limit.
bool VX_SetGpsTuningParameters(int kind, int factor, double base, int limit);
// The renderer's drawing of the matcher's work: the overlay, and with it the searched box and
// its candidates. Needs an initialised engine.
bool VX_DebugPositions(int overlay, int box);
// Asks the route manager for a new route of the followed one that takes traffic into account.
void VX_RerouteWithTraffic();

bool VX_UsePositionSmoothing(int on);
// The map view passes 0: positions are shown as the device gives them.
bool VX_SetMatchedMode(int on);
// The view follows the current position while on.
bool VX_FollowPositions(int on);
// Follower mode 0 none, 1 the course over ground, 2 and 3 the position's heading (the map
// view's heading modes 2, 3 and 4). Leaving mode 2 or 3 for 0 stops the running rotation.
// Also needs the renderer.
bool VX_FollowHeading(const int& mode);
// The renderer shows only the incidents of the route while on; needs an initialised engine.
void VX_SetPreNavigationFlag(int on);
// 1 portrait, 2 landscape left, 3 upside down, 4 landscape right; other values are stored
// and turn nothing.
bool VX_ReportNewDeviceOrientation(int orientation);
