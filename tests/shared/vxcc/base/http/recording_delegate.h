#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpRequest.h"

// Records every outcome a manager reports, with what the request held at that moment.
class RecordingDelegate : public tessara::HTTP::IHttpRequestDelegate {
 public:
  struct Report {
    bool completed;
    std::string tag;
    bool cancelled;
    int16_t status;
    int error;
  };

  void requestCompleted(tessara::HTTP::HttpRequest* request) override { add(true, *request); }
  void requestFailed(tessara::HTTP::HttpRequest* request) override { add(false, *request); }

  // Waits (generously) until `count` reports arrived; false when they did not.
  bool waitFor(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return reports_.size() >= count; });
  }

  std::vector<Report> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  void add(bool completed, const tessara::HTTP::HttpRequest& request) {
    std::lock_guard lock(mutex_);
    reports_.push_back(
        {completed, request.tag, request.cancelled.load(), request.status, request.error});
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Report> reports_;
};
