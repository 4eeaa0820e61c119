#include "shared/vxcc/router/MapVersionCheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/threads/RunInThread.h"
#include "shared/vxcc/data/access/MapAccess.h"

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

// Under newVersionMutex(). Each check has a generation of its own, so a download or a
// timer left over from an earlier check can never decide a later one; the two active
// flags say whether a thread still serves checks, which isRunning() cannot: a thread
// that has decided may not yet have returned.
struct CheckRecord {
  int state = kMapsUpToDate;
  bool stopped = false;
  uint64_t generation = 0;
  bool downloadActive = false;
  bool timerActive = false;
  std::chrono::steady_clock::time_point deadline;
};
CheckRecord& checkRecord() {
  static auto* record = new CheckRecord();
  return *record;
}

// Moves check `generation`, while pending, to `outcome` and tells the host; a check
// already decided, a later check and a stopped engine are left alone.
void decide(int outcome, uint64_t generation) {
  {
    std::lock_guard guard(newVersionMutex());
    CheckRecord& record = checkRecord();
    if (record.state != kNewVersionCheckPending || record.stopped ||
        record.generation != generation) {
      return;
    }
    record.state = outcome;
    timerSignal().notify_all();
  }
  VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kUpdateMapVersionSlot);
}

class NewVersionTarget : public RunInThread {
 public:
  std::atomic<MapAccess*> mapAccess{nullptr};

 protected:
  // Downloads again when a new check began while the last download ran.
  void run() override {
    for (;;) {
      uint64_t generation = 0;
      {
        std::lock_guard guard(newVersionMutex());
        CheckRecord& record = checkRecord();
        if (record.stopped || record.state != kNewVersionCheckPending) {
          record.downloadActive = false;
          return;
        }
        generation = record.generation;
      }
      const bool newer = mapAccess.load()->downloadMapVersionList();
      decide(newer ? kNewVersionAvailable : kMapsUpToDate, generation);
    }
  }
};

class TimerTarget : public RunInThread {
 protected:
  // Times the newest pending check and ends as soon as no check is pending.
  void run() override {
    std::unique_lock guard(newVersionMutex());
    CheckRecord& record = checkRecord();
    while (!record.stopped && record.state == kNewVersionCheckPending) {
      const uint64_t generation = record.generation;
      const bool changed = timerSignal().wait_until(guard, record.deadline, [&] {
        return record.stopped || record.state != kNewVersionCheckPending ||
               record.generation != generation;
      });
      if (!changed) {
        guard.unlock();
        decide(kNewVersionCheckTimedOut, generation);
        guard.lock();
      }
    }
    record.timerActive = false;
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

// Starts `target`'s thread for a check; a thread that has given up serving checks but not
// yet returned is reaped first. Without a thread, the flag is put back.
void startServing(RunInThread& target, bool CheckRecord::*active) {
  target.join();
  if (!target.start()) {
    std::lock_guard guard(newVersionMutex());
    checkRecord().*active = false;
  }
}

}  // namespace

int startNewVersionCheck(MapAccess& mapAccess, int32_t timeoutSeconds) {
  const int32_t seconds = timeoutSeconds < 1 ? kDefaultTimeoutSeconds : timeoutSeconds;
  bool startDownload = false;
  bool startTimer = false;
  newVersionTarget().mapAccess.store(&mapAccess);
  {
    std::lock_guard guard(newVersionMutex());
    CheckRecord& record = checkRecord();
    if (record.state == kNewVersionCheckPending) {
      return 0;
    }
    record.state = kNewVersionCheckPending;
    ++record.generation;
    record.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    startDownload = !record.downloadActive;
    startTimer = !record.timerActive;
    record.downloadActive = true;
    record.timerActive = true;
    timerSignal().notify_all();
  }
  if (startDownload) {
    startServing(newVersionTarget(), &CheckRecord::downloadActive);
  }
  if (startTimer) {
    startServing(timerTarget(), &CheckRecord::timerActive);
  }
  return 1;
}

int getNewVersionCheckStatus() {
  std::lock_guard guard(newVersionMutex());
  return checkRecord().state;
}

void stopNewVersionCheck() {
  {
    std::lock_guard guard(newVersionMutex());
    checkRecord().stopped = true;
    timerSignal().notify_all();
  }
  timerTarget().join();
  newVersionTarget().join();
}
