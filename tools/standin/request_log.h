#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <vector>

#include "tools/standin/recorded_request.h"

namespace standin {

// Every request a server received, readable from any thread while it runs.
class RequestLog {
 public:
  void add(RecordedRequest request);

  std::vector<RecordedRequest> all() const;

  // Requests whose path matches `pathGlob` and whose method is `method` ("*": any).
  std::size_t hits(std::string_view pathGlob, std::string_view method) const;

  // Waits until `count` requests match; false on time-out.
  bool waitForHits(std::string_view pathGlob, std::string_view method, std::size_t count,
                   std::chrono::milliseconds timeout) const;

 private:
  std::size_t countLocked(std::string_view pathGlob, std::string_view method) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace standin
