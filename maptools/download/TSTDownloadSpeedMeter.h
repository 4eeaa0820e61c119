#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/runloop/Timer.h"

// The download speed and remaining time over the latest 20 samples of a 0.5 s timer on
// the main run loop. The owner feeds each tick's byte counts; texts read "-" while the
// timer is not running. Safe from any thread.
class TSTDownloadSpeedMeter {
 public:
  static constexpr std::size_t kMaxSamples = 20;

  struct Texts {
    std::string speed;
    std::string remainingTime;
  };

  // Starts the timer (keeping one that runs) with the tick's action.
  void start(std::function<void()> tick);
  // Stops the timer and forgets the samples.
  void cancel();
  bool isValid() const;

  // One tick: the bytes received since the last one and the bytes still to come. The new
  // sample is the kilobytes received per second; the texts are over the average.
  Texts addSample(std::int64_t sampledBytes, std::int64_t remainingBytes);

  // "-" without a running timer; else the kilobytes per second as "%.1f KB/s", or from
  // 800 on as megabytes "%.1f MB/s".
  std::string stringForSpeed(double kilobytesPerSecond) const;
  // "-" without a running timer; else "HH:MM:SS" below 86,401 s (hours not capped), "∞"
  // from there (the low 32 bits of the count, unsigned).
  std::string stringFormSeconds(std::int64_t seconds) const;

  // The average of the latest tick, in kilobytes per second, for the whole process.
  static double latestAverageSpeed();

 private:
  mutable std::mutex mutex_;
  platform::Timer timer_;
  std::deque<double> samples_;
};
