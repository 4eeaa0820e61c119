#pragma once

#include "shared/vxcc/positioning/records/GpsPosition.h"

// The distance, bearing and heading measures every part of positioning shares.

// Great-circle distance in metres between two positions: the chord between their unit
// vectors on a sphere of radius 6,372,564 m.
double positionDistanceMetres(const GpsPosition& from, const GpsPosition& to);

// Whole-degree bearing of the movement from one position to another, 0 when they
// coincide. Measured on a local plane at the start's latitude; 360 can occur.
double movementBearing(const GpsPosition& from, const GpsPosition& to);

// The smaller angle between two headings, 0 to 180; each is first brought into [0, 360),
// so -1 (no heading) counts as 359.
double headingDifference(double a, double b);

// The position moved to the given degrees, its Mercator place following them (latitude
// clamped to +-89.999 degrees); every other field is kept.
void placeAt(GpsPosition& position, double latitude, double longitude);

// The position advanced by a distance in metres on a bearing in degrees, on the straight
// bearing rather than along any road; the Mercator place follows. A distance of 0 leaves the
// place exactly as it was.
GpsPosition advancedPosition(const GpsPosition& from, double distanceMetres,
                             double bearingDegrees);

// The unrounded bearing in degrees [0, 360) on which advancedPosition moves from one position
// straight towards another; 0 when they coincide. A whole-degree bearing strays from a long
// line by up to a degree.
double advanceBearing(const GpsPosition& from, const GpsPosition& to);

// A position with no place: both coordinates within 0.000001 of 0. Sources that have
// nothing new answer it, so a fix exactly at (0, 0) is no position either.
bool isEmptyPosition(const GpsPosition& position);
