#pragma once

struct AnimationThread;

// The matcher's animation record for the map-view functions: created on first use by
// switching position smoothing on. Null while the engine or its matcher is missing.
AnimationThread* mapViewAnimationRecord();

// Animations and touch inertia of the map view; each writes its API line and does nothing
// more while the engine is not initialised.
void VX_SetAutoZoom(int on);
// Clears the channel (1 position, 2 zoom, 4 rotation, 8 the fourth) whether or not it runs.
void VX_StopAnimation(int channel);
void VX_SetInitialSpeedFactor(int channel, float factor);
// Phase 0 began, 1 moved, 2 ended; other phases are ignored.
void VX_NotifyPositionTouch(int x, int y, int phase);
void VX_NotifyTargetTouch(int kind, float value, int phase);
