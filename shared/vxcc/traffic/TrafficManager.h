#pragma once

#include <chrono>
#include <memory>

// Live traffic for the whole process. Every timed pause of the traffic threads waits
// on one stop condition, so stopping ends them all at once; once stopped, traffic
// stays stopped for the rest of the process.
class TrafficManager {
 public:
  // The one manager; empty while none has been created.
  static std::shared_ptr<TrafficManager> getInstance();

  // Sets the stop flag and wakes every pause.
  static void stop();
  static bool stopRequested();
  // Pauses up to `duration`; false when the pause ended because traffic stopped.
  static bool pauseUnlessStopped(std::chrono::milliseconds duration);
};
