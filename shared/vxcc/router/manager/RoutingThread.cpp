#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"

void RouteManager::runRoutingThread() {
  std::unique_lock lock(mutex_);
  RoutingThreadState state;
  state.workInput.reset();
  state.retryInput.reset();
  while (!shuttingDown_) {
    runPass(lock, state);
  }
}

void RouteManager::mergePostedFlags() {
  const uint32_t posted = pendingFlags_;
  if (posted == 0) {
    return;
  }
  uint32_t running = runningFlags_ & ~ManagerFlags::kTakenOver;
  if ((posted & ManagerFlags::kTakenOver) != 0) {
    if ((posted & ManagerFlags::kModifyingActions) != 0) {
      running |= ManagerFlags::kModifiesRoute;
    }
    if ((posted & ManagerFlags::kAlternatives) != 0) {
      running &= ~ManagerFlags::kModifiesRoute;
    }
    running |= posted & ManagerFlags::kTakenOver;
  } else {
    // A command that posts only bits outside the taken-over ones clears every running bit.
    running = 0;
  }
  runningFlags_ = running;
  pendingFlags_ = 0;
}

void RouteManager::runPass(std::unique_lock<std::mutex>& lock, RoutingThreadState& state) {
  mergePostedFlags();

  int kind = pendingKind_;
  pendingKind_ = CommandKind::kNone;
  if (kind != CommandKind::kTileRetry) {
    state.retryInput.reset();
  }

  switch (kind) {
    case CommandKind::kNone:
      engineLog(EngineLogModule::Router, "Routing thread idle");
      wakeUp_.wait(lock);
      break;
    case CommandKind::kRoute:
    case CommandKind::kTrackRoute:
    case CommandKind::kCachedRoute:
    case CommandKind::kDriveHull:
      computing_ = true;
      lock.unlock();
      holdAtComputationLatch();
      lock.lock();
      computing_ = false;
      runningFlags_ &= ~(ManagerFlags::kActionMask | ManagerFlags::kDriveHull);
      break;
    default:
      break;
  }

  state.workInput.reset();
}

void RouteManager::armComputationLatch() {
  std::lock_guard guard(latchMutex_);
  latchArmed_ = true;
}

bool RouteManager::waitAtComputationLatch(std::chrono::milliseconds timeout) {
  std::unique_lock guard(latchMutex_);
  return latchChanged_.wait_for(guard, timeout, [this] { return latchHolding_; });
}

void RouteManager::releaseComputationLatch() {
  std::lock_guard guard(latchMutex_);
  latchArmed_ = false;
  latchChanged_.notify_all();
}

void RouteManager::holdAtComputationLatch() {
  std::unique_lock guard(latchMutex_);
  if (!latchArmed_) {
    return;
  }
  latchHolding_ = true;
  latchChanged_.notify_all();
  latchChanged_.wait(guard, [this] { return !latchArmed_; });
  latchHolding_ = false;
}
