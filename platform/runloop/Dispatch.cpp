#include "platform/runloop/Dispatch.h"

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

#include "platform/runloop/ConcurrentQueue.h"
#include "platform/runloop/DelayedDispatcher.h"
#include "platform/runloop/DispatchRuntime.h"
#include "platform/runloop/MainQueue.h"

namespace platform {

namespace {

// Workers of each global queue: enough that a few blocking tasks do not starve the
// rest on a small machine.
std::size_t globalQueueWidth() {
  return std::max<std::size_t>(4, std::thread::hardware_concurrency());
}

struct DispatchRuntime {
  // Stops every thread before any queue goes, in the order the header promises; a
  // queue may outlive this through a handle held elsewhere, but idle.
  ~DispatchRuntime() {
    delayed.shutdown();
    for (auto& queue : globals) {
      queue->shutdown();
    }
  }

  std::shared_ptr<MainQueue> main = std::make_shared<MainQueue>("com.ypk.main");
  std::array<std::shared_ptr<ConcurrentQueue>, 4> globals{
      std::make_shared<ConcurrentQueue>("com.ypk.global.high", globalQueueWidth()),
      std::make_shared<ConcurrentQueue>("com.ypk.global.default", globalQueueWidth()),
      std::make_shared<ConcurrentQueue>("com.ypk.global.low", globalQueueWidth()),
      std::make_shared<ConcurrentQueue>("com.ypk.global.background", globalQueueWidth())};
  DelayedDispatcher delayed;
};

DispatchRuntime& runtime() {
  static DispatchRuntime instance;
  return instance;
}

}  // namespace

DispatchQueue& mainQueue() {
  return *runtime().main;
}

DispatchQueue& globalQueue(QueuePriority priority) {
  return *runtime().globals.at(static_cast<std::size_t>(priority));
}

MainQueue& mainQueueInstance() {
  return *runtime().main;
}

DelayedDispatcher& delayedDispatcher() {
  return runtime().delayed;
}

}  // namespace platform
