#pragma once

namespace platform {

// What a compass says about the device's direction, in degrees clockwise from north,
// [0, 360). A negative accuracy means the heading is not valid (a compass still
// calibrating, or no heading at all, as in a heading made empty).
struct Heading {
  // From magnetic north.
  double magneticHeading = 0;
  // From true north; 0 when the device does not know its declination.
  double trueHeading = 0;
  // Largest error of the heading, in degrees.
  double headingAccuracy = -1;

  bool operator==(const Heading&) const = default;
};

}  // namespace platform
