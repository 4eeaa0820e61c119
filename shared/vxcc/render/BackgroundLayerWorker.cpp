/*
 * Wraps one PeriodicThread, created on the first start and kept for the worker's life. wakeUp and
 * stop do nothing before start, and the destructor stops the thread.
 */
#include "shared/vxcc/render/BackgroundLayerWorker.h"

#include <utility>

BackgroundLayerWorker::BackgroundLayerWorker(std::string name) : name_(std::move(name)) {}

BackgroundLayerWorker::~BackgroundLayerWorker() {
  stop();
}

bool BackgroundLayerWorker::start(Loader loader) {
  // A second start is refused even after stop, because the stopped thread object is kept.
  if (thread_ != nullptr) {
    return false;
  }
  thread_ = std::make_unique<PeriodicThread>(name_, PeriodicThread::kWakeOnly, std::move(loader));
  return thread_->start();
}

void BackgroundLayerWorker::wakeUp() {
  if (thread_ != nullptr) {
    thread_->wakeUp();
  }
}

void BackgroundLayerWorker::stop() {
  if (thread_ != nullptr) {
    thread_->stop();
  }
}

bool BackgroundLayerWorker::running() const {
  return thread_ != nullptr && thread_->isRunning();
}
