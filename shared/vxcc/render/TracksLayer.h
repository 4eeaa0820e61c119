#pragma once

#include <atomic>

class TracksManager;
struct VXViewState;

// Draws the recorded tracks of the engine's tracks manager.
class TracksLayer {
 public:
  void setTracksManager(TracksManager* manager) { manager_.store(manager); }
  TracksManager* tracksManager() const { return manager_.load(); }
  // GL thread, the overlay pass: the loaded tracks in the current matrices. The manager
  // loads none yet, so nothing is drawn.
  void draw(const VXViewState& /*view*/, bool /*view3D*/) const {}

 private:
  std::atomic<TracksManager*> manager_{nullptr};
};
