#pragma once

#include <atomic>

class TracksManager;

// Draws the recorded tracks of the engine's tracks manager.
class TracksLayer {
 public:
  void setTracksManager(TracksManager* manager) { manager_.store(manager); }
  TracksManager* tracksManager() const { return manager_.load(); }

 private:
  std::atomic<TracksManager*> manager_{nullptr};
};
