#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"
#include "shared/vxcc/view/VXViewState.h"

// Turns the end of a pan, pinch or rotation into a fling: keeps the last two samples
// of each gesture, and when the finger lifts computes a release speed, smooths it
// against the last flings and starts an inertia movement of the smoother, or reports
// at once through the animations-finished callback that none follows.
// Gesture kinds are the smoother's channels (1 pan, 2 zoom, 4 rotation); phases are
// 0 began, 1 moved, 2 ended.
class TouchInertia {
 public:
  using Clock = std::function<int64_t()>;  // microseconds of uptime
  // A consistent copy of the live view: the renderer's camera changes it from other threads.
  using ViewSource = std::function<VXViewState()>;

  static constexpr int kPhaseBegan = 0;
  static constexpr int kPhaseMoved = 1;
  static constexpr int kPhaseEnded = 2;

  // A finger held still this long before it lifts has stopped: no fling follows.
  static constexpr int64_t kLongestStillBeforeFlingMicros = 100000;
  // Flings further apart than this are not one flicking series: the next starts afresh.
  static constexpr int64_t kSpeedMemoryMicros = 2000000;

  // The smoother is borrowed for the tracker's lifetime. The clock defaults to the uptime
  // clock.
  TouchInertia(ViewSmoother& smoother, ViewSource view, Clock clock = nullptr);

  void notifyPositionTouch(int x, int y, int phase);
  void notifyTargetTouch(int kind, float value, int phase);
  void setInitialSpeedFactor(int kind, float factor);
  // Recomputes the pan speed bounds from the viewport size.
  void updateScreenScale();
  // Forgets gestures whose newest sample is more than 2 s old.
  void dropStaleSamples();

  struct SpeedHistory {
    std::deque<float> speeds;
    int64_t lastPush = 0;
  };
  struct PositionSample {
    int x = 0;
    int y = 0;
    int64_t time = 0;
  };
  struct ValueSample {
    float value = 0.0f;
    int64_t time = 0;
  };
  struct PositionTrack {
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    int count = 0;
    PositionSample samples[2];
    float speedFactor = 40.0f;
    SpeedHistory history;
  };
  struct ValueTrack {
    int kind = 0;
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    int count = 0;
    ValueSample samples[2];
    float speedFactor = 100.0f;
    SpeedHistory history;
  };

  // Copies for inspection.
  PositionTrack position();
  ValueTrack valueTrack(int kind);
  std::deque<int> zoomDirections();

 private:
  int64_t now() const { return clock_() - startTime_; }
  ValueTrack* valueTrackLocked(int kind);
  // Empties a speed history whose last fling is older than the speed memory.
  void forgetOldSpeedsLocked(SpeedHistory& history);
  void addPositionSampleLocked(int x, int y);
  void addValueSampleLocked(ValueTrack& track, float value);
  // Smooths a raw release speed against the history and records it when it reaches
  // `minimumForPush`.
  float smoothSpeedLocked(SpeedHistory& history, float maxSpeed, float minimumForPush, float v);
  void endPan(int x, int y);
  void endTargetGesture(ValueTrack& track);
  void reportFinished(int channel);

  ViewSmoother& smoother_;
  ViewSource view_;
  Clock clock_;
  // Guards the samples and speed histories: the animation thread drops stale samples.
  std::mutex lock_;
  int64_t startTime_ = 0;
  std::deque<int> zoomDirections_;
  PositionTrack position_;
  ValueTrack rotation_;
  ValueTrack zoom_;
};
