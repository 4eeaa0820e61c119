#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "shared/vxcc/positioning/records/GpsPosition.h"

class MapRenderer;

// Turns the positions the matcher notifies into a smooth movement of the renderer's
// position marker. Each position is recorded with the velocity and turn rate since the
// previous one; once a second or more of movement is pending it is played back behind the
// newest position at one to two times real time (faster while over 2.5 s are pending,
// back towards real time under 1.5 s). Over 7 s behind, or a position far from the marker,
// and the marker jumps.
//
// addFix and isCaughtUp run on the matcher thread, step on the animation thread, reset on
// the caller's; one mutex guards everything, and the renderer is called while it is held.
class PhysicalPositionSmoother {
 public:
  using Clock = std::function<int64_t()>;  // microseconds of a monotonic clock

  // The renderer is borrowed for the smoother's lifetime; without one nothing is recorded.
  // The clock defaults to the uptime clock.
  explicit PhysicalPositionSmoother(MapRenderer* renderer, Clock clock = nullptr);

  // Records a position (its Mercator point and course).
  void addFix(const GpsPosition& position);
  // One playback step; true when the marker moved.
  bool step();
  // The playback has reached the newest position (or holds none).
  bool isCaughtUp();
  bool isAnimating();
  // Forgets every recorded position.
  void reset();

  // The view follows the marker's position, and with followPosition its heading.
  void setFollowPosition(bool follow);
  void setFollowHeading(bool follow);
  bool followPosition();

 private:
  struct Fix {
    double x = 0;
    double y = 0;
    // Mercator units per microsecond from the previous fix.
    double vx = 0;
    double vy = 0;
    // Degrees in [0, 360), and degrees per microsecond from the previous fix.
    double heading = 0;
    double headingRate = 0;
    // Microseconds since startTime_ (plus 1) when recorded; since the previous fix; of dt
    // already played.
    double time = 0;
    double dt = 0;
    double consumed = 0;
    int32_t id = 0;
  };

  int64_t sinceStart() const;
  void resetLocked();
  void trimFixes();
  void keepNewestFix();
  // Microseconds recorded and not yet played, from the fix last reached on.
  double pendingLag() const;
  void moveAlong(const Fix& fix, double microseconds);
  void placeMarker(double x, double y, double heading);

  MapRenderer* renderer_;
  Clock clock_;
  std::mutex mutex_;
  bool animating_ = false;
  int64_t startTime_ = 0;
  std::vector<Fix> fixes_;
  int32_t index_ = -1;
  double lastStepTime_ = 0;
  double playbackRate_ = 1.0;
  int32_t sampleCounter_ = 10000;
  bool followHeading_ = true;
  bool followPosition_ = true;
};
