/*
 * Keeps received requests in a mutex-guarded vector that other threads can count or wait on. add
 * wakes every waiter, and waitForHits recounts the whole log under the lock after each wake-up
 * until the count is reached or the time-out passes.
 */
#include "tools/standin/request_log.h"

#include <algorithm>

#include "tools/standin/glob.h"

namespace standin {

void RequestLog::add(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
  added_.notify_all();
}

std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  // The copy lets callers read it after the lock is released while new requests keep arriving.
  return requests_;
}

std::size_t RequestLog::hits(std::string_view pathGlob, std::string_view method) const {
  std::lock_guard lock(mutex_);
  return countLocked(pathGlob, method);
}

bool RequestLog::waitForHits(std::string_view pathGlob, std::string_view method, std::size_t count,
                             std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return added_.wait_for(lock, timeout, [&] { return countLocked(pathGlob, method) >= count; });
}

std::size_t RequestLog::countLocked(std::string_view pathGlob, std::string_view method) const {
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& request) {
        return (method == "*" || request.method == method) && globMatches(pathGlob, request.path);
      }));
}

}  // namespace standin
