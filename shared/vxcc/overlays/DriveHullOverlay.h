#pragma once

#include <atomic>
#include <cstdint>

// The reachable-area and heat-map overlay the renderer draws over the map.
class DriveHullOverlay {
 public:
  DriveHullOverlay() = default;
  DriveHullOverlay(const DriveHullOverlay&) = delete;
  DriveHullOverlay& operator=(const DriveHullOverlay&) = delete;

  // The option word engine start-up hands over; kept for the overlay's drawing.
  void setOption(int32_t option) { option_.store(option); }
  int32_t option() const { return option_.load(); }

 private:
  std::atomic<int32_t> option_{0};
};
