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
class ViewSmoother {
 public:
  enum AnimationChannel : int {
    kChannelPosition = 1,
    kChannelZoom = 2,
    kChannelRotation = 4,
    kChannelHeading = 8,
  };

  // One channel's animation state. The view centre keeps its values as Mercator
  // pairs (`...X`, `...Y`); the scalar channels use the X half only.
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

  using Clock = std::function<int64_t()>;

  explicit ViewSmoother(Clock clock = nullptr);
  virtual ~ViewSmoother() = default;

  ViewSmoother(const ViewSmoother&) = delete;
  ViewSmoother& operator=(const ViewSmoother&) = delete;

  // Fresh tracks with their base speed factors and decelerations.
  void reset();

  // For a channel in an inertia movement its direction times its speed (the view
  // centre: its speed); otherwise 0.
  virtual float getAnimationVelocity(int channel);
  virtual void startPositionInertia(double velocityX, double velocityY, float speed);
  // Zoom inertia.
  virtual void startTargetInertia(float velocity, float speed);
  // Rotation inertia.
  virtual void startTargetInertiaAlt(float velocity, float speed);
  // Stops the channels of the mask unless they are in an inertia movement; `force`
  // 1 stops inertia too.
  virtual void stopAnimation(int channels, int force);

  // The channel's notification mode; channels other than 1, 2, 4 and 8 are ignored.
  void disableAnimationNotify(int channel, int mode);
  // The channel's inertia deceleration; other channels and values that are not finite
  // are ignored.
  void setInertiaDeceleration(int channel, float deceleration);

  // At once, without animation: the renderer's camera zooms to `zoom` and the Mercator point
  // under the screen point (x, y) of `view`, the renderer's live view, stays under it.
  static void zoomInAtImmediate(MapRenderer& renderer, const VXViewState& view, double x, double y,
                                float zoom);

  bool isChannelAnimating(int channel);
  bool isAnimating();
  Track track(int channel);

 private:
  Track* trackLocked(int channel);
  void startScalarInertiaLocked(Track& track, float velocity, float speed, float lowestThreshold);
  void setChannelAnimatingLocked(Track& track, bool animating);
  void updateAnimatingLocked();

  Clock clock_;
  std::mutex mutex_;
  Track position_;
  Track zoom_;
  Track rotation_;
  Track heading_;
  bool animating_ = false;
};
