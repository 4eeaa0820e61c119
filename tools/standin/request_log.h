#pragma once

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

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace standin
