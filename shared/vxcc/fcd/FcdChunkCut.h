#pragma once

#include <vector>

#include "shared/vxcc/fcd/TripPrivacyFilter.h"
#include "shared/vxcc/fcd/VxFcdSamples.h"

// The collector's six lists: samples are appended to the recording lists, and a chunk cut
// fills the send lists.
struct FcdChunkLists {
  std::vector<VxFcd::Location> positions;
  std::vector<VxFcd::Location> positionsToSend;
  std::vector<VxFcd::Acceleration> accelerations;
  std::vector<VxFcd::Acceleration> accelerationsToSend;
  std::vector<VxFcd::BarometerData> barometer;
  std::vector<VxFcd::BarometerData> barometerToSend;

  void clear();
};

// Cuts one chunk. The send lists are emptied, then take the recorded positions but those
// within the filter's end distance of the last one, which stay in the recording list and
// join the next chunk (with privacy, a lone position is its own end and stays too); the
// other samples follow the first withheld position's time: those at or after it stay.
// After the final chunk what stayed is never sent.
void cutChunk(FcdChunkLists& lists, const TripPrivacyFilter& filter);
