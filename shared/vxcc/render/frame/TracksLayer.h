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
  // Erases every track line the layer holds. It holds none until the tracks manager loads
  // tracks, so there is nothing to erase yet.
  void clear() {}

 private:
  std::atomic<TracksManager*> manager_{nullptr};
};
