#pragma once

#include "shared/vxcc/positioning/sources/Positioner.h"

// The device's GPS fixes as the flat interface reports them. It is never stepped: each fix
// overwrites the newest position, so the matcher sees only the last fix of a burst.
struct RealPositioner : Positioner {
  // Stores the fix, stamped now, and logs it while this source is selected and logging.
  // Answers whether the source is selected; an unselected source stores the fix all the same.
  bool reportPosition(double latitude, double longitude, double course, double speed,
                      double accuracy);
};
