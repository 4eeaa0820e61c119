/*
 * Wraps a pthread with a fixed stack size. start launches threadEntry, which calls the subclass's
 * run and then clears the running flag, and join reaps the thread. joinable_ records whether a
 * created thread still needs joining, so start can reap a finished one before it starts again.
 */
#include "shared/vxcc/base/threads/RunInThread.h"

#include "shared/vxcc/base/log/EngineLog.h"

RunInThread::~RunInThread() {
  join();
}

void* RunInThread::threadEntry(void* self) {
  auto* object = static_cast<RunInThread*>(self);
  object->run();
  object->clearRunning();
  return nullptr;
}

bool RunInThread::start() {
  if (isRunning()) {
    return true;
  }
  if (joinable_) {
    // The previous run has ended (or was asked to); its thread must be reaped, not leaked.
    pthread_join(thread_, nullptr);
    joinable_ = false;
  }
  // Set before the thread exists, so a run() loop that polls isRunning does not see false and
  // return at once.
  running_.store(true, std::memory_order_release);
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attributes, kStackSize);
    if (error == 0) {
      error = pthread_create(&thread_, &attributes, &RunInThread::threadEntry, this);
    }
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    clearRunning();
    engineLogError(EngineLogModule::Core, "RunInThread::start(): pthread_create() error %d", error);
    return false;
  }
  joinable_ = true;
  return true;
}

void RunInThread::join() {
  if (joinable_) {
    pthread_join(thread_, nullptr);
    joinable_ = false;
  }
  clearRunning();
}
