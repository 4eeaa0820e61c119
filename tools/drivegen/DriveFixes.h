#pragma once

#include <vector>

#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "tools/drivegen/DriveArguments.h"
#include "tools/drivegen/DriveWalk.h"

// A drive's fixes as a receiver reports them and as they truly are, one of each per sample.
struct DriveFixes {
  std::vector<GpsPosition> reported;
  std::vector<GpsPosition> truth;
};

// Reported fixes: the true place moved by Gaussian noise of the drive's σ (north and east),
// the bearing with noise of σ 3°, the speed within ±0.5 m/s, accuracy 8. True fixes: exact
// place, bearing and speed, accuracy 0. With holding on, a fix whose true place lies in a
// tunnel repeats the last reported place before it with accuracy 250 and no course or speed,
// as a receiver holds its last estimate; a drive that starts in a tunnel has nothing to hold
// until it leaves it. Noise is drawn for every fix, held or not, so holding changes nothing
// after the tunnel.
DriveFixes makeDriveFixes(const std::vector<DriveSample>& samples, const DriveArguments& drive);
