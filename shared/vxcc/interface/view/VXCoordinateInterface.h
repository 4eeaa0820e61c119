#pragma once

#include "shared/vxcc/render/camera/VXBoundingBox.h"

// Coordinate and scale conversions of the map view. Each writes its API line first and
// does nothing more while the engine is not initialised: the outputs stay as they were
// and the results are 0.

void VX_GPSToMercator(double longitude, double latitude, double* x, double* y);
void VX_MercatorToGPS(double x, double y, double* longitude, double* latitude);
// 2^(zoom - 17): zoom 17 draws one Mercator unit per point.
float VX_ZoomToScale(float zoom);
// The box a viewport of width x height pixels shows around the position at that zoom.
void VX_GetBoundingBoxByZoom(double longitude, double latitude, int width, int height, float zoom,
                             VXBoundingBox* box);

// Screen point (points) to longitude and latitude through the projection of the last
// frame (3D when it was drawn in 3D); false, the outputs untouched, when it misses the
// ground or the engine is not initialised.
bool VX_ScreenToGPS(double x, double y, double* longitude, double* latitude);
void VX_GPSToScreen(double longitude, double latitude, double* x, double* y);
void VX_MercatorToScreen(double mercatorX, double mercatorY, double* x, double* y);
// Metres per Mercator unit at that latitude.
float VX_MercatorToMeters(float latitude);
// log2(scale) + 17.
float VX_ScaleToZoom(float scale);
