#pragma once

#include "shared/vxcc/state/VXCoordinate.h"

// The camera of the map view: zoom, bearing, centre, boxes, 3D and the free camera. Each
// writes its API line first and does nothing more while the engine is not initialised.
// An animated call (animated = 1) hands its target and duration (ms; below 1 the
// channel's own speed) to the view smoother, whose thread moves the camera from then on.

void VX_SetZoom(float zoom, int animated, int duration);
// Zooms by `step` levels about a screen point; nothing unless the target is within limits.
void VX_ZoomInAt(double x, double y, float step, int animated, int duration);
void VX_ZoomOut(float step, int animated, int duration);
float VX_GetZoom();
float VX_GetScale();
void VX_SetZoomLimits(float minimum, float maximum);
void VX_SetAngle(float bearing, int animated, int duration);
float VX_GetAngle();

void VX_SetViewPosition(double longitude, double latitude, int animated, int duration);
void VX_GetViewPositionGPS(double* longitude, double* latitude);
// Centres on the matcher's position at that zoom; nothing before the first position fix.
void VX_CenterOnPosition(float zoom, int animated, int duration);
// Fits the Mercator box (corners in any order) into the viewport less the padding (pixels).
void VX_SetBoundingBox(double x0, double y0, double x1, double y1, float unused, int paddingX,
                       int paddingY);

bool VX_SetView3D(int on);
bool VX_GetView3D();
// The terrain of tilted frames above the style's terrain level, on or off; false while the
// engine has no renderer.
bool VX_SetViewTerrain(int on);
// Metres above sea level at the position, through the saturating truncation. With a request
// key: 0 with the height, or non-zero (2 missing, 3 queued) with the elevation tile's id
// while its tile is not on the device; with download 1 a missing tile is fetched and its
// arrival reported through slot 29. -1 without an initialised engine.
int VX_GetElevationAtPosition(VXCoordinate position, int download, int* elevation, int* requestKey);
bool VX_FreeCameraSetCenterPosition(float value);
bool VX_FreeCameraSetRotationAngle(float degrees);
bool VX_FreeCameraSetDistance(float distance);
