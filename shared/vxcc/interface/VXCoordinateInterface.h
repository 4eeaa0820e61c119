#pragma once

#include "shared/vxcc/render/VXBoundingBox.h"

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
