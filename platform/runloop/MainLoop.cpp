/*
 * Exposes the process-wide main queue through static calls that forward to that one instance, plus
 * a lookup of its delayed work.
 */
#include "platform/runloop/MainLoop.h"

#include "platform/runloop/DelayedDispatcher.h"
#include "platform/runloop/DispatchRuntime.h"
#include "platform/runloop/MainQueue.h"

namespace platform {

void MainLoop::bindToCurrentThread() {
  mainQueueInstance().bindToCurrentThread();
}

bool MainLoop::isMainThread() {
  return mainQueueInstance().isMainThread();
}

std::size_t MainLoop::runOnce() {
  return mainQueueInstance().runOnce();
}

void MainLoop::runFor(Duration duration) {
  // The predicate is never true, so the pump runs for the full duration.
  mainQueueInstance().runUntil([] { return false; }, duration);
}

bool MainLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  return mainQueueInstance().runUntil(done, timeout);
}

void MainLoop::setWakeHook(std::function<void()> hook) {
  mainQueueInstance().setWakeHook(std::move(hook));
}

std::optional<TimePoint> MainLoop::nextScheduledTask() {
  // Counts only delayed tasks still held by the dispatcher; tasks already handed to the main queue
  // are not included.
  return delayedDispatcher().earliestDeadlineFor(mainQueueInstance());
}

DispatchQueue& MainLoop::queue() {
  return mainQueueInstance();
}

}  // namespace platform
