#pragma once

// A geographic position of the flat interface, in degrees.
struct VXCoordinate {
  double latitude = 0.0;
  double longitude = 0.0;
};
