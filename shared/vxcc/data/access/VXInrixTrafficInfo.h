#pragma once

#include <climits>
#include <vector>

// A piece of an outside provider's traffic segment with its own speed.
struct VXInrixSubSegment {
  int offset1 = 0;
  int offset2 = 0;
  int speed = 0;
};

// One road code of an outside traffic provider with its speeds, as the kit hands it in.
struct VXInrixTrafficInfo {
  int code = 0;
  int isClosed = 0;
  int speedBucket = 0;
  int speed = 0;
  int referenceSpeed = 0;
  int unused0 = 0;
  int unusedMinusOne = -1;
  int unusedMaximum = INT_MAX;
  std::vector<VXInrixSubSegment> subSegments;
};
