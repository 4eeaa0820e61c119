#pragma once

#include <atomic>
#include <memory>

namespace platform {

// The pace at which speech is played into its files. Real time plays a second of sound in
// a second; the unpaced clock lets everything play at once (the demo, benchmarks); a stepped
// clock moves only when a test advances it.
class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;

  // Seconds since an origin of the clock's own; infinity for the unpaced clock.
  virtual double now() const = 0;

  static std::shared_ptr<PlaybackClock> realTime();
  static std::shared_ptr<PlaybackClock> unpaced();
};

class SteppedPlaybackClock : public PlaybackClock {
 public:
  double now() const override { return now_.load(); }
  void advance(double seconds) { now_.store(now_.load() + seconds); }

 private:
  std::atomic<double> now_{0.0};
};

}  // namespace platform
