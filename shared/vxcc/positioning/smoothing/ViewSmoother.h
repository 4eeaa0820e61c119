#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class MapRenderer;
struct VXViewState;

// Animates the camera between frames on four channels: 1 the view centre, 2 the
// zoom, 4 the rotation, 8 the heading of the position marker. A channel runs a timed
// or untimed animation, or an inertia movement started by a gesture that decays.
// Every camera change goes through the renderer, under the smoother's mutex.
class ViewSmoother {
 public:
  enum AnimationChannel : int {
    kChannelPosition = 1,
    kChannelZoom = 2,
    kChannelRotation = 4,
    kChannelHeading = 8,
  };

  // One channel's animation state. The view centre keeps its values as Mercator
  // pairs (`...X`, `...Y`); the scalar channels use the X half only and hold single
  // precision values there, computed in single precision.
  struct Track {
    int channel = 0;
    double startValueX = 0.0;
    double startValueY = 0.0;
    double targetValueX = 0.0;
    double targetValueY = 0.0;
    // Target minus start; during inertia the unit direction.
    double deltaX = 0.0;
    double deltaY = 0.0;
    int durationMs = -1;
    std::vector<float> speedFactors;
    // Untimed: the fraction of the way per second; inertia: the current speed.
    float speed = 0.0f;
    float inertiaThreshold = 0.0f;
    float deceleration = 0.0f;
    std::vector<int> easingCurves{0};
    int64_t startTime = 0;
    bool animating = false;
    bool inertia = false;
    bool skipNextNotification = false;
    int notifyMode = 2;
    // Rotation and marker heading only.
    float lastAngle = 0.0f;
    int turnMode = 2;
  };

  using Clock = std::function<int64_t()>;  // microseconds of uptime

  // The renderer and its live view are borrowed for the smoother's lifetime. Without
  // them nothing can be read or moved, so no animation starts. The clock defaults to
  // the uptime clock.
  ViewSmoother(MapRenderer* renderer, VXViewState* view, Clock clock = nullptr);
  explicit ViewSmoother(Clock clock = nullptr) : ViewSmoother(nullptr, nullptr, std::move(clock)) {}
  virtual ~ViewSmoother() = default;

  ViewSmoother(const ViewSmoother&) = delete;
  ViewSmoother& operator=(const ViewSmoother&) = delete;

  // Fresh tracks with their base speed factors and decelerations.
  void reset();

  // One tick of every animating channel; the animation thread calls it.
  void step();

  // Durations are in milliseconds; below 1 the animation is untimed and runs at the
  // channel's speed. Targets that are not finite start nothing.
  void animateZoom(float zoom, int durationMs);
  void animateZoomUntimed(float zoom) { animateZoom(zoom, -1); }
  void animateAngle(float degrees, int durationMs);
  // The marker heading, untimed.
  void animateHeadingUntimed(float degrees);
  void animateToMercator(double x, double y, int durationMs);
  void animateToGpsPosition(double longitude, double latitude, int durationMs);
  // An untimed zoom to `zoom`, eased by `easingCurve`, whose finish is not notified; the
  // navigation auto-zoom's move. It starts only while the zoom channel is idle, whatever ran
  // on it, and while the current zoom lies more than `tolerance` from the target. The check
  // and the start are one step under the mutex, so a zoom the user starts meanwhile is never
  // replaced, and the curve and the silence are set only for an animation that started.
  // True when it started.
  bool animateZoomUntimedIfIdle(float zoom, int easingCurve, float tolerance);
  // An untimed zoom to the level that shows `scale` points per Mercator unit.
  void animateZoomToFit(float scale);
  // Zooms to `zoom` about the screen point (x, y): the map point under it stays there
  // at every step. The centre's finish is not notified.
  void zoomInAt(double x, double y, float zoom, int durationMs);

  // For a channel in an inertia movement its direction times its speed (the view
  // centre: its speed); otherwise 0.
  virtual float getAnimationVelocity(int channel);
  virtual void startPositionInertia(double velocityX, double velocityY, float speed);
  // Zoom inertia.
  virtual void startTargetInertia(float velocity, float speed);
  // Rotation inertia.
  virtual void startTargetInertiaAlt(float velocity, float speed);
  // Stops the channels of the mask unless they are in an inertia movement; `force`
  // 1 stops inertia too. A stop is never notified.
  virtual void stopAnimation(int channels, int force);
  void setChannelAnimating(int channel, bool animating);

  // The two stacks of a channel: with `push` the value holds for the channel's next
  // animation only (a speed factor until an untimed one reaches its target, a curve
  // until an eased one finishes); otherwise it replaces the bottom value. Speed
  // factors that are not positive and finite are ignored.
  void setSpeedFactor(int channel, float factor, int push);
  void setEasing(int channel, int curve, int push);
  // The channel's notification mode: 0 never, 1 the next finish only, 2 always.
  void disableAnimationNotify(int channel, int mode);
  // The finish of the channel's next animation is not notified.
  void skipNextNotification(int channel, bool skip);
  // The channel's inertia deceleration; values that are not finite are ignored.
  void setInertiaDeceleration(int channel, float deceleration);

  // At once, without animation: the renderer's camera zooms to `zoom` and the Mercator point
  // under the screen point (x, y) stays under it.
  static void zoomInAtImmediate(MapRenderer& renderer, double x, double y, float zoom);

  bool isChannelAnimating(int channel);
  bool isAnimating();
  Track track(int channel);

 private:
  // A zoom about a screen point: the centre follows the scale the zoom channel applied.
  struct ZoomAnchor {
    bool active = false;
    double pointX = 0.0;
    double pointY = 0.0;
    double centerX = 0.0;
    double centerY = 0.0;
    float scale = 0.0f;
  };

  Track* trackLocked(int channel);
  void wakeLocked(int64_t now);
  void startScalarInertiaLocked(Track& track, float velocity, float speed, float lowestThreshold);
  void setChannelAnimatingLocked(Track& track, bool animating);
  void updateAnimatingLocked();
  void animateZoomLocked(float zoom, int durationMs, int64_t now);
  void animateToMercatorLocked(double x, double y, int durationMs, int64_t now);
  void animateAngleLocked(Track& track, float current, float degrees, int durationMs, int64_t now);
  static void finish(Track& track);
  static void finishInertia(Track& track);

  // The channel steps; each answers the value to apply and finishes the track when it ends.
  void stepPosition(int64_t now, double elapsedSeconds, int64_t elapsedMs);
  void stepZoom(int64_t now, float elapsedSeconds, int64_t elapsedMs);
  float stepScalar(Track& track, float current, int64_t now, float elapsedSeconds,
                   int64_t elapsedMs);
  float stepAngle(Track& track, float current, int64_t now, float elapsedSeconds,
                  int64_t elapsedMs);
  void followZoomAnchor(bool zoomEnded);
  void notifyFinished(Track& track);

  MapRenderer* renderer_;
  VXViewState* view_;
  Clock clock_;
  std::mutex mutex_;
  Track position_;
  Track zoom_;
  Track rotation_;
  Track heading_;
  ZoomAnchor anchor_;
  bool active_ = true;
  bool animating_ = false;
  // The time of the previous step: the time base of untimed animations and inertia.
  int64_t lastStepTime_ = 0;
};
