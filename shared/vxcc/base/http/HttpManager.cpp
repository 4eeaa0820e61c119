/*
 * Runs the engine's queued HTTP requests on worker threads. enqueue keeps pending_ ordered by
 * priority, and every executor loops over requestCycle. That takes the front request into active_
 * through takeNext, sends and receives it, then reports it or puts it back for a retry. The
 * queues, request delegates, reporting_ and the failure count are shared under queueMutex_; its
 * condition wakes idle executors and ends back-off waits. Only the main worker changes the size of
 * the pool.
 */
#include "shared/vxcc/base/http/HttpManager.h"

#include <algorithm>
#include <chrono>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/EngineLog.h"

namespace tessara::HTTP {

namespace {

// Namespace atomics, so the static setters work without the instance and any thread reads them
// without a lock.
std::atomic<bool> shutdownFlag{false};
std::atomic<bool> sortByPriority{true};
std::atomic<std::chrono::milliseconds::rep> backOffStepMillis{HttpManager::kBackOffStep.count()};

}  // namespace

// ---- worker threads ----

HttpManager::HttpWorkerThread::~HttpWorkerThread() {
  stop();
}

// Notifying while holding queueMutex_ means a worker that saw running_ still set in takeNext is
// already waiting when the notify comes, so the wake-up cannot be missed.
void HttpManager::HttpWorkerThread::stop() {
  running_ = false;
  {
    std::lock_guard lock(manager_.queueMutex_);
    manager_.queueCondition_.notify_all();
  }
  // Joining only a started thread lets both destructors call stop while the thread is joined once.
  if (started_) {
    pthread_join(thread_, nullptr);
    started_ = false;
  }
}

bool HttpManager::HttpWorkerThread::start() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kThreadStackSize);
  // Set before pthread_create so the new thread's first check of running_ passes.
  running_ = true;
  started_ = pthread_create(&thread_, &attributes, &threadEntry, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!started_) {
    running_ = false;
    engineLogError(EngineLogModule::HttpManager, "cannot start an HTTP worker thread");
  }
  return started_;
}

void* HttpManager::HttpWorkerThread::threadEntry(void* self) {
  auto* worker = static_cast<HttpWorkerThread*>(self);
  // After shutdown, the cycle under way is the thread's last.
  while (worker->running_) {
    worker->run();
    if (shutdownFlag) {
      worker->running_ = false;
    }
  }
  return nullptr;
}

void HttpManager::HttpWorkerThread::run() {
  manager_.requestCycle(running_);
}

HttpManager::HttpMainWorkerThread::~HttpMainWorkerThread() {
  // Stop this thread first: it is the only one that changes the pool.
  stop();
  std::lock_guard lock(poolMutex_);
  workers_.clear();
}

void HttpManager::HttpMainWorkerThread::setTarget(int target) {
  std::lock_guard lock(poolMutex_);
  // A target equal to the current count is stored as 0, which run() reads as nothing to change.
  workerTarget_ = workerCount_ == target ? 0 : target;
}

void HttpManager::HttpMainWorkerThread::run() {
  int difference = 0;
  {
    std::lock_guard lock(poolMutex_);
    // workerCount_ starts at 1, counting this thread, so the constructor's target of 2 makes the
    // first run start one extra worker.
    if (workerTarget_ != 0 && workerTarget_ != workerCount_) {
      difference = workerTarget_ - workerCount_;
    }
    workerTarget_ = 0;
  }
  if (difference == 0) {
    manager_.requestCycle(running_);
    return;
  }
  std::list<std::unique_ptr<HttpWorkerThread>> retired;
  {
    std::lock_guard lock(poolMutex_);
    // A worker that fails to start is not counted, so the pool can stay below its target. A
    // negative difference skips this loop.
    for (int i = 0; i < difference; ++i) {
      auto worker = std::make_unique<HttpWorkerThread>(manager_);
      if (worker->start()) {
        workers_.push_back(std::move(worker));
        ++workerCount_;
      }
    }
    // Retires the oldest workers first and stops early if the list runs out; a positive difference
    // skips this loop.
    for (int i = 0; i > difference && !workers_.empty(); --i) {
      retired.push_back(std::move(workers_.front()));
      workers_.pop_front();
      --workerCount_;
    }
  }
  // Their destructors join, which must not happen under the pool mutex.
  retired.clear();
}

// ---- manager ----

HttpManager& HttpManager::getInstance() {
  // Statics the workers use are built first, so that they are destroyed after the manager
  // has joined its threads at process exit.
  VXCallbackRegistry::instance();
  VXRedrawFlags::instance();
  EngineLog::instance();
  ServerSettings::isSocksProxyEnabled();
  static HttpManager manager;
  return manager;
}

HttpManager::HttpManager() {
  mainWorker_ = std::make_unique<HttpMainWorkerThread>(*this);
  mainWorker_->setTarget(kPoolTarget);
  mainWorker_->start();
}

HttpManager::~HttpManager() {
  // Clearing these first makes enqueue refuse new work and takeNext return at once. Resetting
  // mainWorker_ then joins the main worker and, through its destructor, each pooled worker before
  // the lists are cleared.
  running_ = false;
  online_ = false;
  {
    std::lock_guard lock(queueMutex_);
    queueCondition_.notify_all();
  }
  mainWorker_.reset();
  pending_.clear();
  active_.clear();
}

void HttpManager::shutdown() {
  shutdownFlag = true;
}
bool HttpManager::isShutDown() {
  return shutdownFlag;
}
void HttpManager::setSortByPriority(bool sort) {
  sortByPriority = sort;
}
void HttpManager::setBackOffStepForTesting(std::chrono::milliseconds step) {
  backOffStepMillis = step.count();
}

int HttpManager::failureCount() {
  std::lock_guard lock(queueMutex_);
  return failureCount_;
}

void HttpManager::setOnline(bool online) {
  // exchange returns the old value, so the redraw flags are raised only on a real change.
  if (online_.exchange(online) != online) {
    VXRedrawFlags::instance().raise();
  }
}

void HttpManager::sortPendingLocked() {
  if (sortByPriority) {
    // list::sort is stable: equal priorities keep their order of arrival.
    pending_.sort([](const auto& a, const auto& b) { return a->priority > b->priority; });
  }
}

bool HttpManager::enqueue(const std::shared_ptr<HttpRequest>& request) {
  if (!online_ || !running_ || request == nullptr) {
    return false;
  }
  {
    std::lock_guard lock(queueMutex_);
    // Duplicates are found by pointer, so only the same object counts. Enqueueing a priority-1
    // request twice more while it waits leaves it at 3.
    const auto same = [&](const auto& entry) { return entry == request; };
    if (std::any_of(pending_.begin(), pending_.end(), same) ||
        std::any_of(active_.begin(), active_.end(), same)) {
      if (request->priority < HttpRequest::kMaxPriority) {
        ++request->priority;
      }
    } else {
      pending_.push_back(request);
    }
    sortPendingLocked();
    // One idle executor is enough for one new request.
    queueCondition_.notify_one();
  }
  return true;
}

void HttpManager::detach(IHttpRequestDelegate* delegate) {
  if (delegate == nullptr) {
    return;
  }
  std::unique_lock lock(queueMutex_);
  const auto owned = [delegate](const std::shared_ptr<HttpRequest>& request) {
    return request->delegate == delegate;
  };
  // A running request cannot be pulled back. It is cancelled instead and loses its delegate, so
  // requestCycle finishes it and report finds nobody to call.
  for (const auto& request : active_) {
    if (owned(request)) {
      request->delegate = nullptr;
      request->cancelled = true;
    }
  }
  pending_.remove_if([&owned](const std::shared_ptr<HttpRequest>& request) {
    if (!owned(request)) {
      return false;
    }
    request->delegate = nullptr;
    return true;
  });
  // The wait releases queueMutex_, letting a report under way take it to remove its reporting_
  // entry and signal.
  reportEnded_.wait(lock, [this, delegate] {
    return std::find(reporting_.begin(), reporting_.end(), delegate) == reporting_.end();
  });
}

void HttpManager::report(const std::shared_ptr<HttpRequest>& request, bool completed) {
  // After shutdown no delegate is called.
  if (shutdownFlag) {
    return;
  }
  // The delegate is read and registered as reported to under the queue's lock, so that its
  // owner's detach either takes it away first or waits until the report has ended.
  IHttpRequestDelegate* delegate = nullptr;
  {
    std::lock_guard lock(queueMutex_);
    delegate = request->delegate;
    if (delegate == nullptr) {
      return;
    }
    reporting_.push_back(delegate);
  }
  // The call is made without the lock, so a delegate may enqueue or take queueMutex() from inside
  // it.
  if (completed) {
    delegate->requestCompleted(request.get());
  } else {
    delegate->requestFailed(request.get());
  }
  std::lock_guard lock(queueMutex_);
  // Only one entry is erased; a delegate in two reports at once stays listed until both have
  // ended.
  reporting_.erase(std::find(reporting_.begin(), reporting_.end(), delegate));
  reportEnded_.notify_all();
}

bool HttpManager::takeNext(std::shared_ptr<HttpRequest>& request,
                           const std::atomic<bool>& workerRunning) {
  // Returns true only with a request moved into active_. Each false return has waited once,
  // reported one request, or found the manager stopping, and the caller simply runs another cycle.
  if (!running_) {
    return false;
  }
  std::unique_lock lock(queueMutex_);
  if (!online_) {
    // While offline, the queue is swapped out under the lock and each request is failed after
    // unlocking, because report takes queueMutex_ itself.
    std::list<std::shared_ptr<HttpRequest>> dropped;
    dropped.swap(pending_);
    lock.unlock();
    for (const auto& entry : dropped) {
      entry->cancelled = true;
      report(entry, false);
    }
    lock.lock();
    if (workerRunning && running_ && !online_) {
      queueCondition_.wait(lock);
    }
    return false;
  }
  if (pending_.empty()) {
    if (workerRunning && running_) {
      queueCondition_.wait(lock);
    }
    return false;
  }
  std::shared_ptr<HttpRequest> next = std::move(pending_.front());
  pending_.pop_front();
  // A request already marked done is reported as completed without being run.
  if (next->done) {
    lock.unlock();
    report(next, true);
    return false;
  }
  // Cancelled requests and requests at priority 0 are failed without being run.
  if (!next->cancelled && next->priority != 0) {
    active_.push_back(next);
    request = std::move(next);
    return true;
  }
  next->cancelled = true;
  lock.unlock();
  report(next, false);
  return false;
}

void HttpManager::removeActive(const std::shared_ptr<HttpRequest>& request) {
  std::lock_guard lock(queueMutex_);
  const auto entry = std::find(active_.begin(), active_.end(), request);
  if (entry != active_.end()) {
    active_.erase(entry);
  }
}

void HttpManager::finish(const std::shared_ptr<HttpRequest>& request, bool completed) {
  report(request, completed);
  removeActive(request);
}

void HttpManager::requestCycle(const std::atomic<bool>& workerRunning) {
  std::shared_ptr<HttpRequest> request;
  if (!takeNext(request, workerRunning)) {
    return;
  }
  const bool sent = request->send();
  // After shutdown, the cycle stops without reporting the request or removing it from active_.
  if (shutdownFlag) {
    return;
  }
  if (sent) {
    const bool received = request->receive(true);
    if (shutdownFlag) {
      return;
    }
    if (received) {
      {
        std::lock_guard lock(queueMutex_);
        failureCount_ = 0;
        queueCondition_.notify_all();
      }
      finish(request, true);
      return;
    }
  }
  // Cancellations are not network failures and do not count; the count is capped at
  // kMaxFailureCount.
  if (!request->cancelled) {
    std::lock_guard lock(queueMutex_);
    failureCount_ = std::min(failureCount_ + 1, kMaxFailureCount);
  }
  // A retry count of -1 is never decremented, so such a request is retried until cancelled. A
  // count of 2 fails for good at its second failure; a count of 0 fails at its first.
  if (request->retries != 0 && request->retries != -1) {
    --request->retries;
  }
  if (request->cancelled || request->retries == 0) {
    finish(request, false);
    return;
  }
  {
    std::lock_guard lock(queueMutex_);
    const auto entry = std::find(active_.begin(), active_.end(), request);
    if (entry != active_.end()) {
      active_.erase(entry);
    }
    // No signal here: it would also end the other executor's back-off, and two failing
    // executors would then keep each other from ever waiting.
    pending_.push_back(request);
    sortPendingLocked();
  }
  if (!request->cancelled) {
    backOff();
  }
}

void HttpManager::backOff() {
  std::unique_lock lock(queueMutex_);
  // The wait lasts one step for every full ten failures: 25 failures wait 2 steps (2000 ms by
  // default), and the cap of 30 waits 3. A success elsewhere ends it early.
  if (failureCount_ >= 10) {
    // wait_for measures on the monotonic clock.
    queueCondition_.wait_for(
        lock, std::chrono::milliseconds(backOffStepMillis.load()) * (failureCount_ / 10));
  }
}

void HttpManager::beginActivity() {
  if (shutdownFlag) {
    return;
  }
  // The callback runs under activityMutex_, so callers see the state changes in order and one
  // change is reported once.
  std::lock_guard lock(activityMutex_);
  ++activityCount_;
  const bool busy = activityCount_ != 0;
  if (busy != busy_) {
    busy_ = busy;
    VXCallbackRegistry::instance().invoke<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot,
                                                              busy_, reachable_);
  }
}

void HttpManager::endActivity(bool ok) {
  if (shutdownFlag) {
    return;
  }
  std::lock_guard lock(activityMutex_);
  bool busy = true;
  // When the last activity ends, the manager still counts as busy while requests are queued.
  // activityMutex_ is always taken before queueMutex_.
  if (activityCount_-- == 1) {
    std::lock_guard queueLock(queueMutex_);
    busy = !pending_.empty();
  }
  if (busy != busy_ || ok != reachable_) {
    busy_ = busy;
    reachable_ = ok;
    VXCallbackRegistry::instance().invoke<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot,
                                                              busy_, reachable_);
  }
}

}  // namespace tessara::HTTP
