/*
 * Records each processTrip call under the mutex, then answers through the answer function outside
 * the lock, returning false when there is no answer function. For its lifetime,
 * ScopedGpxProcessorFactory installs a factory that hands out the one shared processor and counts
 * each request, and its destructor installs an empty factory.
 */
#include "tests/shared/vxcc/router/support/RecordingGpxProcessor.h"

#include <utility>

RecordingGpxProcessor::RecordingGpxProcessor(Answer answer) : answer_(std::move(answer)) {}

bool RecordingGpxProcessor::processTrip(const std::vector<GpxTripPoint>& points, int32_t routeMode,
                                        GpxTripResult& result) {
  {
    std::lock_guard guard(mutex_);
    calls_.push_back({points, routeMode});
  }
  return answer_ && answer_(points, routeMode, result);
}

std::vector<RecordingGpxProcessor::Call> RecordingGpxProcessor::calls() const {
  std::lock_guard guard(mutex_);
  return calls_;
}

ScopedGpxProcessorFactory::ScopedGpxProcessorFactory(
    std::shared_ptr<RecordingGpxProcessor> processor) {
  // The factory holds its own copy of the count pointer, so the factory and made() share one
  // counter.
  setGpxProcessorFactory([processor = std::move(processor), count = count_](
                             MapAccess*, const VxRouterInitParameters&) {
    std::lock_guard guard(count->mutex);
    ++count->made;
    return std::static_pointer_cast<IGpxProcessor>(processor);
  });
}

ScopedGpxProcessorFactory::~ScopedGpxProcessorFactory() {
  setGpxProcessorFactory({});
}

int ScopedGpxProcessorFactory::made() const {
  std::lock_guard guard(count_->mutex);
  return count_->made;
}
