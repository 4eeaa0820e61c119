#pragma once

#include <vector>

#include "shared/vxcc/render/camera/VXZoomLevelsForSpeed.h"

class AnimationThread;

// The matcher's animation record for the map-view functions: created on first use by
// switching position smoothing on. Null while the engine or its matcher is missing.
AnimationThread* mapViewAnimationRecord();

// Animations and touch inertia of the map view; each writes its API line and does nothing
// more while the engine is not initialised.
void VX_SetAutoZoom(int on);
// Clears the channel (1 position, 2 zoom, 4 rotation, 8 the fourth) whether or not it runs.
void VX_StopAnimation(int channel);
// The channel's notification of a finished animation: `disable` is its notification mode.
void VX_DisableAnimationNotify(int channel, int disable);
void VX_SetInertiaDeceleration(int channel, float deceleration);
void VX_SetInitialSpeedFactor(int channel, float factor);
// Phase 0 began, 1 moved, 2 ended; other phases are ignored.
void VX_NotifyPositionTouch(int x, int y, int phase);
void VX_NotifyTargetTouch(int kind, float value, int phase);
// The speed bands of the navigation auto-zoom in the flat view (minimum and maximum km/h, zoom
// clamped into 5 to 18). Writes no API line. 1 when they replaced the old bands; 0 when no band
// is usable (the old ones stay) or the engine or its matcher is missing.
int VX_SetZoomLevelsForSpeed(const std::vector<VXZoomLevelsForSpeed>& levels);
