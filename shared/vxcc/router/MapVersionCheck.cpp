#include "shared/vxcc/router/MapVersionCheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shared/vxcc/base/RunInThread.h"
#include "shared/vxcc/base/VXCallbackRegistry.h"
#include "shared/vxcc/base/VXCallbackTypes.h"
#include "shared/vxcc/data/MapAccess.h"

namespace {

constexpr int32_t kDefaultTimeoutSeconds = 2;

std::mutex& newVersionMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}
std::condition_variable& timerSignal() {
  static auto* signal = new std::condition_variable();
  return *signal;
}
// Under newVersionMutex().
int newVersionState = kMapsUpToDate;
bool checkStopped = false;

// Moves a pending check to `outcome` and tells the host; a check already decided is
// left alone.
void decide(int outcome) {
  {
    std::lock_guard guard(newVersionMutex());
    if (newVersionState != kNewVersionCheckPending || checkStopped) {
      return;
    }
    newVersionState = outcome;
  }
  VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kUpdateMapVersionSlot);
}

bool stillPending() {
  std::lock_guard guard(newVersionMutex());
  return newVersionState == kNewVersionCheckPending;
}

class NewVersionTarget : public RunInThread {
 public:
  std::atomic<MapAccess*> mapAccess{nullptr};

 protected:
  void run() override {
    const bool newer = mapAccess.load()->downloadMapVersionList();
    decide(newer ? kNewVersionAvailable : kMapsUpToDate);
  }
};

class TimerTarget : public RunInThread {
 public:
  std::atomic<int32_t> seconds{0};

 protected:
  void run() override {
    {
      std::unique_lock guard(newVersionMutex());
      timerSignal().wait_for(guard, std::chrono::seconds(seconds.load()),
                             [] { return checkStopped; });
    }
    decide(kNewVersionCheckTimedOut);
  }
};

// Never destroyed: a losing target may still run when the process exits.
NewVersionTarget& newVersionTarget() {
  static auto* target = new NewVersionTarget();
  return *target;
}

TimerTarget& timerTarget() {
  static auto* target = new TimerTarget();
  return *target;
}

}  // namespace

int startNewVersionCheck(MapAccess& mapAccess, int32_t timeoutSeconds) {
  {
    std::lock_guard guard(newVersionMutex());
    if (newVersionState == kNewVersionCheckPending) {
      return 0;
    }
    newVersionState = kNewVersionCheckPending;
  }
  NewVersionTarget& check = newVersionTarget();
  if (!check.isRunning() && stillPending()) {
    check.mapAccess.store(&mapAccess);
    check.start();
  }
  TimerTarget& timer = timerTarget();
  if (!timer.isRunning() && stillPending()) {
    timer.seconds.store(timeoutSeconds < 1 ? kDefaultTimeoutSeconds : timeoutSeconds);
    timer.start();
  }
  return 1;
}

int getNewVersionCheckStatus() {
  std::lock_guard guard(newVersionMutex());
  return newVersionState;
}

void stopNewVersionCheck() {
  {
    std::lock_guard guard(newVersionMutex());
    checkStopped = true;
    timerSignal().notify_all();
  }
  timerTarget().join();
  newVersionTarget().join();
}
