#pragma once

#include "platform/location/Heading.h"
#include "platform/location/Location.h"

namespace platform {

// The device's positioning hardware and compass, one per process. This machine has
// neither: fixes, failures and headings are given here (by tests, the script driver and
// the demo) from any thread and reach, as a phone's receiver feeds every location manager,
// each LocationManager that is updating or monitoring significant changes (headings: each
// that is updating headings), on the main run loop.
class LocationDevice {
 public:
  LocationDevice() = delete;

  // A fix a receiver cannot give is refused with a line on stderr and answers false: a
  // latitude outside ±90, a longitude outside ±180, or any value that is NaN or infinite.
  // While location services are off nothing is delivered (false, no line).
  static bool deliverFix(const Location& location);
  static void deliverFailure(int code);
  // A compass reading, to each LocationManager updating headings, on the main run loop. A
  // value that is NaN or infinite is refused with a line on stderr (false); while location
  // services are off nothing is delivered (false, no line).
  static bool deliverHeading(const Heading& heading);

  // The user's switch for location services; on at process start.
  static void setServicesEnabled(bool enabled);
  static bool servicesEnabled();
};

}  // namespace platform
