#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

// Discrete recognisers go from Possible straight to Ended (recognised) or Failed;
// continuous ones go through Began and Changed to Ended or Cancelled.
enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer;

// Every answer is optional: a delegate that says nothing leaves the default.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual std::optional<bool> gestureRecognizerShouldBegin(GestureRecognizer&) { return std::nullopt; }
  virtual std::optional<bool> shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
    return std::nullopt;
  }
  virtual std::optional<bool> shouldReceiveTouch(GestureRecognizer&, const Touch&) { return std::nullopt; }
};

// Watches the touches of its view and of the view's descendants before the views get
// them. Once it recognises, recognisers that may not recognise with it fail, and (by
// default) the views' touches are cancelled. Time comes only from the event timestamps.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  explicit GestureRecognizer(Action action = {});
  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  virtual const char* className() const { return "GestureRecognizer"; }

  void addAction(Action action);
  GestureState state() const { return state_; }
  View* view() const { return view_; }

  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser in the middle of a gesture cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
  bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
  void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }

  // This recogniser recognises only once `other` has failed.
  void requireToFail(const std::shared_ptr<GestureRecognizer>& other);
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
  // The toolkit's own views decide here whether their recognisers may begin, leaving the
  // delegate to the application.
  void setShouldBeginFilter(std::function<bool(GestureRecognizer&)> filter) { filter_ = std::move(filter); }

  // The centroid of the touches (where they were last when none is down), in `view`'s
  // bounds coordinates (the window's when null).
  Point locationInView(const View* view) const;
  std::size_t numberOfTouches() const;
  Point locationOfTouch(std::size_t index, const View* view) const;

 protected:
  virtual void touchesBegan(const TouchSet&, const TouchEvent&) {}
  virtual void touchesMoved(const TouchSet&, const TouchEvent&) {}
  virtual void touchesEnded(const TouchSet&, const TouchEvent&) {}
  virtual void touchesCancelled(const TouchSet&, const TouchEvent&);
  // Time reached `timestamp` with no touch event: recognisers that wait decide here.
  virtual void timePassed(double) {}
  virtual void reset() {}

  // Subclasses report their progress here. Reaching Began or Ended from Possible asks to
  // recognise; the dispatcher grants it once the recognisers this one waits for have
  // failed, or fails it.
  void setState(GestureState state);
  // Recognises and ends in one step (a press released after its duration).
  void recognizeAndEnd();
  // The touches currently down on this recogniser, in the order they began.
  const std::vector<std::shared_ptr<Touch>>& touches() const { return touches_; }
  Point centroidInWindow() const;

 private:
  friend class TouchDispatcher;
  friend class View;

  void commit(GestureState state);
  void fireActions();
  void resetForNextGesture();
  bool isFinished() const {
    return state_ == GestureState::Ended || state_ == GestureState::Cancelled || state_ == GestureState::Failed;
  }
  bool isActive() const { return state_ == GestureState::Began || state_ == GestureState::Changed; }

  std::vector<Action> actions_;
  View* view_ = nullptr;
  GestureState state_ = GestureState::Possible;
  std::optional<GestureState> pending_;
  bool endAfterCommit_ = false;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  bool delaysTouchesEnded_ = true;
  std::vector<std::weak_ptr<GestureRecognizer>> mustFail_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::function<bool(GestureRecognizer&)> filter_;
  std::vector<std::shared_ptr<Touch>> touches_;
  // Every touch this gesture saw, to tell which recognisers compete for the same fingers.
  std::vector<std::int64_t> seenTouches_;
  Point lastCentroid_;
  bool firing_ = false;
};

}  // namespace platform
