#pragma once

// How the map follows the device: position smoothing, matching, following the position and
// the heading, the pre-navigation flag and the device orientation. Each writes its API line
// first; those answering a bool answer false, and change nothing, while the matcher is not up.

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
