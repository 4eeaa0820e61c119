#pragma once

#include <vector>

#include "shared/vxcc/render/camera/VXBoundingBox.h"
#include "shared/vxcc/state/VXCoordinate.h"

// The host's own shapes and the reachable-area and heat-map overlays of the map view. Colours
// are RGBA floats 0..1 (a null colour is transparent); widths and dot sizes are screen points.
// Each add answers true when the shape was handed to the map's object layer (which leaves out
// a shape with nothing visible), false while the engine is not initialised.
bool VX_AddObjectPolygon(int identifier, const std::vector<VXCoordinate>& points,
                         const float* fillColour, const float* strokeColour, int borderWidth,
                         int borderDotSize, int borderDotSpacing, int lineStyle);
bool VX_AddObjectMaskPolygon(int identifier, const std::vector<VXCoordinate>& points,
                             const float* fillColour, const float* strokeColour, int borderWidth,
                             float maskScale, int borderDotSize, int borderDotSpacing,
                             int lineStyle);
bool VX_AddObjectCircle(int identifier, const VXCoordinate& centre, float radius, int segments,
                        const float* fillColour, const float* strokeColour, int borderWidth,
                        int borderDotSize, int borderDotSpacing, int lineStyle);
bool VX_AddObjectMaskCircle(int identifier, const VXCoordinate& centre, float radius, int segments,
                            const float* fillColour, const float* strokeColour, int borderWidth,
                            float maskScale, int borderDotSize, int borderDotSpacing,
                            int lineStyle);
bool VX_AddObjectPolyline(int identifier, const std::vector<VXCoordinate>& points,
                          const float* lineColour, int lineWidth, const float* backgroundColour,
                          int backgroundWidth, int borderDotSize, int borderDotSpacing,
                          int lineStyle);
// True when an object of that identifier was removed; the overlays count as changed either way.
bool VX_RemoveObject(int identifier);
void VX_RemoveAllObjects();
// The identifier of the topmost shape under the position; 0 for none.
int VX_GetObjectAtLocation(const VXCoordinate& position);

// The reachable area from a Mercator point within `range` (seconds, metres or, for unit 2,
// energy with a profile of 31 values); true when the computation was posted.
bool VX_SetDriveHull(int transportMode, int unit, int connectionMode, float range, const double* x,
                     const double* y, const std::vector<float>& energyProfile, bool roundTrip);
// The next four reach the overlay without the initialised guard: call them only while the
// engine runs.
void VX_DriveHullSwitch(bool on);
bool VX_GetDriveHullBoundingBox(VXBoundingBox* box);
// 1 inside the shown area, 0 outside, 2 while no area is shown.
int VX_GetPointToDriveHullPosition(const double* x, const double* y);
void VX_HeatMapSwitch(bool on, int mode, const std::vector<int>& filter, bool buildNow);
