/*
 * Turns the byte counts of each tick into a speed text and a remaining-time text. start installs a
 * repeating half-second timer that runs the owner's tick action. On each tick the owner calls
 * addSample, which stores a kilobytes-per-second sample in a bounded deque under the mutex,
 * averages the deque, publishes the average for the whole process and formats both texts. cancel
 * drops the samples and stops the timer, after which both texts read "-".
 */
#include "maptools/download/TSTDownloadSpeedMeter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace {

constexpr std::chrono::milliseconds kTick{500};
constexpr double kMegabyteThreshold = 800;
// One second past a whole day; any estimate at or beyond it prints as the infinity sign.
constexpr std::uint32_t kInfiniteSeconds = 86401;

std::atomic<double>& latestAverage() {
  // Shared by every meter, so the last addSample call from any of them sets the value.
  static std::atomic<double> average{0};
  return average;
}

std::string speedText(double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %s/s", value, unit);
  return text;
}

// Seconds that would outgrow a 64-bit count read as the infinite time.
std::int64_t wholeSeconds(double seconds) {
  if (!std::isfinite(seconds) || seconds >= static_cast<double>(kInfiniteSeconds)) {
    return kInfiniteSeconds;
  }
  // A negative quotient, which comes from a negative remainingBytes, clamps to 0.
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace

void TSTDownloadSpeedMeter::start(std::function<void()> tick) {
  std::lock_guard lock(mutex_);
  // A second start while the timer runs keeps the first tick action and drops the new one.
  if (!timer_.isActive()) {
    timer_ = platform::Timer::repeating(kTick, std::move(tick));
  }
}

void TSTDownloadSpeedMeter::cancel() {
  std::lock_guard lock(mutex_);
  samples_.clear();
  timer_.cancel();
}

bool TSTDownloadSpeedMeter::isValid() const {
  std::lock_guard lock(mutex_);
  return timer_.isActive();
}

TSTDownloadSpeedMeter::Texts TSTDownloadSpeedMeter::addSample(std::int64_t sampledBytes,
                                                              std::int64_t remainingBytes) {
  double average = 0;
  {
    // Bytes are cut to whole kilobytes before scaling: 3000 bytes gives 2 KB, stored as 4 KB/s,
    // and anything under 1024 bytes counts as 0.
    std::lock_guard lock(mutex_);
    // Kilobytes over the half-second tick, as a rate per second.
    samples_.push_back(static_cast<double>(sampledBytes / 1024) * 2);
    if (samples_.size() > kMaxSamples) {
      samples_.pop_front();
    }
    average = std::accumulate(samples_.begin(), samples_.end(), 0.0) /
              static_cast<double>(samples_.size());
  }
  latestAverage().store(average);
  const double remainingKilobytes = static_cast<double>(remainingBytes / 1024);
  // Example: 10,240 remaining bytes are 10 KB; at an average of 4 KB/s that is 2.5, cut to 2
  // seconds. A zero average skips the division and reads as infinite.
  const std::int64_t seconds =
      average > 0 ? wholeSeconds(remainingKilobytes / average) : kInfiniteSeconds;
  // The lock is already released here because both formatters take it again through isValid, and
  // the mutex is not recursive.
  return Texts{stringForSpeed(average), stringFormSeconds(seconds)};
}

std::string TSTDownloadSpeedMeter::stringForSpeed(double kilobytesPerSecond) const {
  if (!isValid()) {
    return "-";
  }
  // 800 KB/s prints as "0.8 MB/s".
  if (kilobytesPerSecond >= kMegabyteThreshold) {
    return speedText(kilobytesPerSecond / 1024, "MB");
  }
  return speedText(kilobytesPerSecond, "KB");
}

std::string TSTDownloadSpeedMeter::stringFormSeconds(std::int64_t seconds) const {
  if (!isValid()) {
    return "-";
  }
  const auto count = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
  if (count >= kInfiniteSeconds) {
    return "\u221e";
  }
  char text[32];
  // Example: 3725 seconds prints as 01:02:05.
  std::snprintf(text, sizeof text, "%02lu:%02i:%02i", static_cast<unsigned long>(count / 3600),
                static_cast<int>(count / 60 % 60), static_cast<int>(count % 60));
  return text;
}

double TSTDownloadSpeedMeter::latestAverageSpeed() {
  return latestAverage().load();
}
