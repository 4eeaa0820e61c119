#include "platform/sensors/Altimeter.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {
std::atomic<bool> gRelativeAltitudeAvailable{true};
}  // namespace

struct Altimeter::State {
  mutable std::mutex mutex;
  // Set while updating; the queue is only added to under the mutex, so that once the
  // updates stop no reading reaches a queue the caller may destroy.
  OperationQueue* queue = nullptr;
  // Shared with the queued operations, which run it after the mutex is released.
  std::shared_ptr<const Handler> handler;
};

namespace {

// The altimeters alive, for the readings.
struct LiveAltimeters {
  std::mutex mutex;
  std::vector<std::weak_ptr<Altimeter::State>> states;
};

LiveAltimeters& liveAltimeters() {
  static LiveAltimeters* altimeters = new LiveAltimeters;
  return *altimeters;
}

}  // namespace

Altimeter::Altimeter() : state_(std::make_shared<State>()) {
  LiveAltimeters& altimeters = liveAltimeters();
  std::lock_guard guard(altimeters.mutex);
  std::erase_if(altimeters.states, [](const auto& state) { return state.expired(); });
  altimeters.states.push_back(state_);
}

Altimeter::~Altimeter() {
  stopRelativeAltitudeUpdates();
}

bool Altimeter::isRelativeAltitudeAvailable() {
  return gRelativeAltitudeAvailable;
}

void Altimeter::setRelativeAltitudeAvailable(bool available) {
  gRelativeAltitudeAvailable = available;
}

void Altimeter::startRelativeAltitudeUpdates(OperationQueue& queue, Handler handler) {
  if (!isRelativeAltitudeAvailable()) {
    return;
  }
  std::lock_guard guard(state_->mutex);
  state_->queue = &queue;
  state_->handler = std::make_shared<const Handler>(std::move(handler));
}

void Altimeter::stopRelativeAltitudeUpdates() {
  std::lock_guard guard(state_->mutex);
  state_->queue = nullptr;
  state_->handler.reset();
}

bool Altimeter::isUpdating() const {
  std::lock_guard guard(state_->mutex);
  return state_->queue != nullptr;
}

bool Altimeter::deliverReading(double relativeAltitude) {
  if (!std::isfinite(relativeAltitude)) {
    std::fprintf(stderr, "Altimeter: reading %g refused: not finite\n", relativeAltitude);
    return false;
  }
  if (!isRelativeAltitudeAvailable()) {
    return false;
  }
  std::vector<std::weak_ptr<State>> states;
  {
    LiveAltimeters& altimeters = liveAltimeters();
    std::lock_guard guard(altimeters.mutex);
    states = altimeters.states;
  }
  for (const std::weak_ptr<State>& weak : states) {
    const auto state = weak.lock();
    if (state == nullptr) {
      continue;
    }
    std::lock_guard guard(state->mutex);
    if (state->queue == nullptr) {
      continue;
    }
    // The handler runs only while it is still the one this reading was queued for.
    state->queue->add([weak, handler = state->handler, relativeAltitude] {
      const auto current = weak.lock();
      if (current == nullptr) {
        return;
      }
      {
        std::lock_guard guard(current->mutex);
        if (current->handler != handler) {
          return;
        }
      }
      if (*handler) {
        (*handler)(relativeAltitude);
      }
    });
  }
  return true;
}

}  // namespace platform
