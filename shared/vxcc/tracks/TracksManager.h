#pragma once

#include <mutex>

// The engine's recorded tracks; the renderer's tracks layer draws them.
class TracksManager {
 public:
  TracksManager();
  virtual ~TracksManager();
  TracksManager(const TracksManager&) = delete;
  TracksManager& operator=(const TracksManager&) = delete;

  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
};
