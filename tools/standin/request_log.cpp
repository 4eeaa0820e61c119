#include "tools/standin/request_log.h"

#include <algorithm>

#include "tools/standin/glob.h"

namespace standin {

void RequestLog::add(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t RequestLog::hits(std::string_view pathGlob, std::string_view method) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& request) {
        return (method == "*" || request.method == method) && globMatches(pathGlob, request.path);
      }));
}

}  // namespace standin
