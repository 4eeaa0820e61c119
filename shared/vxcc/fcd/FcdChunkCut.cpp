#include "shared/vxcc/fcd/FcdChunkCut.h"

#include <cstddef>
#include <iterator>
#include <limits>

#include "shared/vxcc/base/log/EngineLog.h"

namespace {

// The first sample stamped at or after the cut time, by bisection. A clock set back can
// leave the times out of order; the search then still ends inside the list, only at some
// sample rather than the one a sorted list would give.
template <typename Sample>
std::size_t firstSampleAtOrAfter(const std::vector<Sample>& samples, float cutTime) {
  std::size_t low = 0;
  std::size_t high = samples.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (samples[middle].time < cutTime) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Moves the samples stamped before the cut time to the (empty) send list; the others stay.
template <typename Sample>
void sendSamplesBefore(float cutTime, std::vector<Sample>& recorded, std::vector<Sample>& toSend) {
  const std::size_t kept = firstSampleAtOrAfter(recorded, cutTime);
  if (kept == recorded.size()) {
    toSend.swap(recorded);
    return;
  }
  const auto first = recorded.begin() + static_cast<std::ptrdiff_t>(kept);
  toSend.assign(std::make_move_iterator(recorded.begin()), std::make_move_iterator(first));
  recorded.erase(recorded.begin(), first);
}

}  // namespace

void FcdChunkLists::clear() {
  positions.clear();
  positionsToSend.clear();
  accelerations.clear();
  accelerationsToSend.clear();
  barometer.clear();
  barometerToSend.clear();
}

void cutChunk(FcdChunkLists& lists, const TripPrivacyFilter& filter) {
  lists.positionsToSend.clear();
  lists.accelerationsToSend.clear();
  lists.barometerToSend.clear();

  // A lone position is the end of its own batch, so with privacy it stays where it is.
  const bool lonePrivatePosition = filter.endDistance() > 0 && lists.positions.size() == 1;
  if (!lonePrivatePosition) {
    filter.cutEnd(lists.positions, lists.positionsToSend);
    lists.positions.swap(lists.positionsToSend);
  }

  float cutTime = std::numeric_limits<float>::max();
  if (!lists.positions.empty()) {
    const VxFcd::Location& first = lists.positions.front();
    const VxFcd::Location& last = lists.positions.back();
    cutTime = first.time;
    engineLog(EngineLogModule::Fcd, "IGNORING positions from %f, %f through %f, %f", first.latitude,
              first.longitude, last.latitude, last.longitude);
  }
  sendSamplesBefore(cutTime, lists.accelerations, lists.accelerationsToSend);
  sendSamplesBefore(cutTime, lists.barometer, lists.barometerToSend);
}
