/*
 * Turns raw host events into touches and routes them first to gesture recognisers and then to
 * views. Each event drops recognisers whose view left the window, lets time pass, settles
 * requests, updates the touches, delivers them to recognisers, settles again, delivers to views
 * and releases delayed deliveries. A new touch is hit-tested and tied to the enabled recognisers
 * on its view and that view's superviews. Recognisers ask for states through pending_, and settle
 * grants or fails them by must-fail links, delegates and competition over shared touches. View
 * delivery may be delayed or cancelled by those recognisers, and once the last finger lifts,
 * finishSequence resets the recognisers that are done.
 */
#include "platform/ui/toolkit/TouchDispatcher.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/GestureRecognizer.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

// Matches by pointer identity.
bool contains(const std::vector<std::shared_ptr<GestureRecognizer>>& list, const GestureRecognizer* r) {
  return std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.get() == r; });
}

// Began, Changed and Ended count as having recognised; Cancelled is judged separately by each
// caller.
bool recognizes(const GestureRecognizer& r) {
  return r.state() == GestureState::Began || r.state() == GestureState::Changed ||
         r.state() == GestureState::Ended;
}

bool endsTouch(TouchPhase phase) {
  return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
}

}  // namespace

// Linear search over the fingers currently down; null when the identity is not down.
std::shared_ptr<Touch> TouchDispatcher::find(std::int64_t identity) const {
  for (const auto& touch : touches_) {
    if (touch->identity() == identity) {
      return touch;
    }
  }
  return nullptr;
}

// True while any tracked recogniser is still Possible, so its outcome may still depend on later
// events or time.
bool TouchDispatcher::isWaitingForTime() const {
  return std::any_of(recognizers_.begin(), recognizers_.end(), [](const auto& r) {
    return r->state() == GestureState::Possible;
  });
}

std::shared_ptr<Touch> TouchDispatcher::begin(const TouchInput& input, double timestamp) {
  // For example, if the last tap ended at 1.0 s with count 1 and this finger comes down at 1.2 s,
  // close enough to where that tap lifted, and 0.2 s is within kTapCountInterval, the touch gets
  // tap count 2.
  const bool nearLastTap = timestamp - lastTapEnd_ <= kTapCountInterval &&
                           std::hypot(input.location.x - lastTapLocation_.x,
                                      input.location.y - lastTapLocation_.y) < kTapCountDistance;
  auto touch = std::make_shared<Touch>(input.identity, &window_, input.location, timestamp,
                                       nearLastTap ? lastTapCount_ + 1 : 1);
  std::shared_ptr<View> view = window_.hitTest(input.location);
  touch->view_ = view;
  // Walks from the hit view up through its superviews, so the innermost view's recognisers come
  // first, both on the touch and among newly tracked recognisers.
  for (View* v = view.get(); v != nullptr; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) {
      if (!r->isEnabled()) {
        continue;
      }
      if (auto delegate = r->delegate_.lock()) {
        // Only an explicit false from the delegate excludes the recogniser; no answer or true
        // keeps it.
        if (delegate->shouldReceiveTouch(*r, *touch) == std::optional<bool>(false)) {
          continue;
        }
      }
      touch->recognizers_.push_back(r);
      r->touches_.push_back(touch);
      // The identity stays in seenTouches_ after the touch leaves touches_; settle's competition
      // test uses it.
      r->seenTouches_.push_back(touch->identity());
      // A recogniser reached by several fingers is tracked only once.
      if (!contains(recognizers_, r.get())) {
        recognizers_.push_back(r);
      }
    }
  }
  touches_.push_back(touch);
  return touch;
}

void TouchDispatcher::dropDetachedRecognizers() {
  for (const auto& r : recognizers_) {
    // Detached means having no view, or a view now in another window.
    if (r->view_ == nullptr || r->view_->window() != &window_) {
      // A recogniser whose view is gone tells nobody: its targets may be gone too.
      if (r->isActive() && r->view_ != nullptr) {
        r->commit(GestureState::Cancelled);
      } else if (!r->isFinished()) {
        r->state_ = GestureState::Failed;
        r->pending_.reset();
      }
    }
  }
}

void TouchDispatcher::timePassed(double timestamp) {
  now_ = timestamp;
  // Iterates over a copy, so changes to recognizers_ made during these calls do not affect this
  // loop.
  const auto active = recognizers_;
  for (const auto& r : active) {
    // A recogniser with a pending request is waiting for settle and does not see time until that
    // is decided.
    if (!r->isFinished() && !r->pending_ && r->isEnabled()) {
      r->timePassed(timestamp);
    }
  }
}

void TouchDispatcher::send(const TouchInputEvent& input) {
  // An event with a non-finite timestamp is dropped whole, before any state changes.
  if (!std::isfinite(input.timestamp)) {
    return;
  }
  dropDetachedRecognizers();
  // Time is applied and settled before the new touches, so a recogniser that times out is decided
  // before it sees this event.
  timePassed(input.timestamp);
  settle();

  std::vector<std::shared_ptr<Touch>> changed;
  for (const TouchInput& in : input.touches) {
    // Touches at non-finite locations are skipped one by one.
    if (!isFinitePoint(in.location)) {
      continue;
    }
    auto touch = find(in.identity);
    if (in.phase == TouchPhase::Began) {
      // A Began for an identity already down is ignored.
      if (touch) {
        continue;
      }
      const bool newSequence = touches_.empty();
      // When no finger is down this touch starts a new sequence, so the finished recognisers of
      // the last one are reset first.
      if (newSequence) {
        finishSequence(input.timestamp);
      }
      changed.push_back(begin(in, input.timestamp));
      if (newSequence) {
        // Recognisers left waiting from the last sequence, and not on the path of this
        // finger, will not see their next tap.
        for (const auto& r : recognizers_) {
          // After begin, an empty touches_ means this finger did not reach the recogniser, so a
          // recogniser still waiting from the last sequence fails.
          if (r->touches_.empty() && r->state_ == GestureState::Possible) {
            r->pending_.reset();
            r->state_ = GestureState::Failed;
          }
        }
      }
      continue;
    }
    // Skipped: unknown identities, touches already ended or cancelled, and a touch already changed
    // in this event, so only its first change per event counts.
    if (!touch || endsTouch(touch->phase_) ||
        std::find(changed.begin(), changed.end(), touch) != changed.end()) {
      continue;
    }
    // Stationary input is not a change; the loop below marks every unchanged touch Stationary
    // anyway.
    if (in.phase == TouchPhase::Stationary) {
      continue;
    }
    touch->previousLocation_ = touch->location_;
    touch->location_ = in.location;
    touch->phase_ = in.phase;
    touch->timestamp_ = input.timestamp;
    changed.push_back(touch);
  }
  // With no usable change the event only marks time: delayed deliveries may be released and the
  // sequence may end.
  if (changed.empty()) {
    flushDelayed(TouchEvent(input.timestamp, touches_));
    finishSequence(input.timestamp);
    return;
  }
  for (const auto& touch : touches_) {
    if (std::find(changed.begin(), changed.end(), touch) == changed.end()) {
      touch->phase_ = TouchPhase::Stationary;
    }
  }
  const TouchEvent event(input.timestamp, touches_);
  // Recognisers see the event and are settled before views get it, so accessFor judges with the
  // decisions this same event caused.
  deliverToRecognizers(changed, event);
  settle();
  deliverToViews(changed, event);
  flushDelayed(event);

  for (const auto& touch : changed) {
    if (endsTouch(touch->phase_)) {
      // Only an Ended touch is remembered for the next tap count; a Cancelled one is not.
      if (touch->phase_ == TouchPhase::Ended) {
        lastTapEnd_ = input.timestamp;
        lastTapLocation_ = touch->location_;
        lastTapCount_ = touch->tapCount_;
      }
      // Ending touches are removed only after delivery, so the event still lists them.
      touches_.erase(std::remove(touches_.begin(), touches_.end(), touch), touches_.end());
    }
  }
  if (touches_.empty()) {
    finishSequence(input.timestamp);
  }
}

void TouchDispatcher::deliverToRecognizers(const std::vector<std::shared_ptr<Touch>>& changed,
                                           const TouchEvent& event) {
  const auto active = recognizers_;
  for (const auto& r : active) {
    // For each recogniser, its tracked changed touches are grouped by phase and handed over in
    // this fixed order.
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled}) {
      TouchSet subset;
      for (const auto& touch : changed) {
        if (touch->phase_ == phase &&
            std::find(r->touches_.begin(), r->touches_.end(), touch) != r->touches_.end()) {
          subset.push_back(touch);
        }
      }
      if (subset.empty()) {
        continue;
      }
      // Disabled, finished or pending recognisers get no callbacks, but their ending touches are
      // still removed below.
      if (r->isEnabled() && !r->isFinished() && !r->pending_) {
        switch (phase) {
          case TouchPhase::Began:
            r->touchesBegan(subset, event);
            break;
          case TouchPhase::Moved:
            r->touchesMoved(subset, event);
            break;
          case TouchPhase::Ended:
            r->touchesEnded(subset, event);
            break;
          default:
            r->touchesCancelled(subset, event);
            break;
        }
      }
      if (endsTouch(phase)) {
        // The centroid is taken before the ending touches are removed, so it still includes them.
        r->lastCentroid_ = r->centroidInWindow();
        for (const auto& touch : subset) {
          r->touches_.erase(std::remove(r->touches_.begin(), r->touches_.end(), touch), r->touches_.end());
        }
      }
    }
  }
}

void TouchDispatcher::settle() {
  // Either delegate answering true lets the pair recognise together.
  auto simultaneous = [](GestureRecognizer& a, GestureRecognizer& b) {
    for (auto* first : {&a, &b}) {
      GestureRecognizer& second = first == &a ? b : a;
      if (auto delegate = first->delegate_.lock()) {
        if (delegate->shouldRecognizeSimultaneously(*first, second) == std::optional<bool>(true)) {
          return true;
        }
      }
    }
    return false;
  };
  // Two recognisers compete when they have seen a common touch identity, or when either has seen
  // none.
  auto compete = [](const GestureRecognizer& a, const GestureRecognizer& b) {
    if (a.seenTouches_.empty() || b.seenTouches_.empty()) {
      return true;
    }
    return std::any_of(a.seenTouches_.begin(), a.seenTouches_.end(), [&](std::int64_t id) {
      return std::find(b.seenTouches_.begin(), b.seenTouches_.end(), id) != b.seenTouches_.end();
    });
  };
  auto fail = [](GestureRecognizer& r) {
    r.pending_.reset();
    r.endAfterCommit_ = false;
    r.state_ = GestureState::Failed;
  };

  // Passes repeat until nothing changes, because failing or granting one recogniser can decide
  // another that waits on it through mustFail_.
  bool changed = true;
  while (changed) {
    changed = false;
    const auto active = recognizers_;
    for (const auto& r : active) {
      if (!r->pending_) {
        continue;
      }
      bool wait = false;
      bool refused = false;
      for (const auto& weak : r->mustFail_) {
        auto other = weak.lock();
        // Must-fail partners that are gone, no longer tracked, or failed do not hold this
        // recogniser back.
        if (!other || !contains(recognizers_, other.get()) || other->state_ == GestureState::Failed) {
          continue;
        }
        if (recognizes(*other)) {
          refused = true;
        } else if (other->state_ == GestureState::Possible) {
          wait = true;
        } else {
          // Cancelled after recognising counts as recognised.
          refused = true;
        }
      }
      if (refused) {
        fail(*r);
        changed = true;
        continue;
      }
      if (wait) {
        continue;
      }
      // A failing filter_ fails the request before the delegate is asked.
      if (r->filter_ && !r->filter_(*r)) {
        fail(*r);
        changed = true;
        continue;
      }
      if (auto delegate = r->delegate_.lock()) {
        if (delegate->gestureRecognizerShouldBegin(*r) == std::optional<bool>(false)) {
          fail(*r);
          changed = true;
          continue;
        }
      }
      bool blocked = false;
      for (const auto& other : recognizers_) {
        // An already active competitor blocks this request unless the pair may recognise
        // simultaneously.
        if (other != r && other->isActive() && compete(*r, *other) && !simultaneous(*r, *other)) {
          blocked = true;
          break;
        }
      }
      if (blocked) {
        fail(*r);
        changed = true;
        continue;
      }
      // The winner fails every competitor that is still Possible and not allowed alongside it.
      for (const auto& other : recognizers_) {
        if (other != r && other->state_ == GestureState::Possible && compete(*r, *other) &&
            !simultaneous(*r, *other)) {
          fail(*other);
        }
      }
      // pending_ is cleared before commit; with endAfterCommit_ set, a granted Began is followed
      // by Ended in the same pass.
      const GestureState granted = *r->pending_;
      const bool thenEnd = r->endAfterCommit_;
      r->pending_.reset();
      r->endAfterCommit_ = false;
      r->commit(granted);
      if (thenEnd && r->isActive()) {
        r->commit(GestureState::Ended);
      }
      changed = true;
    }
  }
}

// Cancel is returned at once for any live recogniser of the touch that has recognised and cancels
// view touches; otherwise a Possible recogniser delaying this phase gives Delay. Moved is never
// delayed.
TouchDispatcher::ViewAccess TouchDispatcher::accessFor(const Touch& touch, TouchPhase phase) const {
  bool delay = false;
  for (const auto& weak : touch.recognizers_) {
    auto r = weak.lock();
    if (!r || !contains(recognizers_, r.get())) {
      continue;
    }
    if (recognizes(*r) && r->cancelsTouchesInView()) {
      return ViewAccess::Cancel;
    }
    if (r->state_ == GestureState::Possible &&
        ((phase == TouchPhase::Began && r->delaysTouchesBegan()) ||
         (endsTouch(phase) && r->delaysTouchesEnded()))) {
      delay = true;
    }
  }
  return delay ? ViewAccess::Delay : ViewAccess::Deliver;
}

void TouchDispatcher::deliver(const std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>>& batch,
                              const TouchEvent& event) {
  // One call per view and phase, in the order the phases happen.
  for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled}) {
    // Views are kept in the order they are first met, and each gets one call per phase.
    std::vector<std::pair<std::shared_ptr<View>, TouchSet>> perView;
    for (const auto& [touch, touchPhase] : batch) {
      if (touchPhase != phase) {
        continue;
      }
      auto view = touch->view();
      // Touches whose view no longer exists are dropped.
      if (!view) {
        continue;
      }
      auto slot = std::find_if(perView.begin(), perView.end(), [&](const auto& entry) { return entry.first == view; });
      if (slot == perView.end()) {
        perView.push_back({view, {touch}});
      } else {
        slot->second.push_back(touch);
      }
    }
    for (const auto& [view, touches] : perView) {
      switch (phase) {
        case TouchPhase::Began:
          view->touchesBegan(touches, event);
          break;
        case TouchPhase::Moved:
          view->touchesMoved(touches, event);
          break;
        case TouchPhase::Ended:
          view->touchesEnded(touches, event);
          break;
        default:
          view->touchesCancelled(touches, event);
          break;
      }
    }
  }
}

void TouchDispatcher::deliverToViews(const std::vector<std::shared_ptr<Touch>>& changed, const TouchEvent& event) {
  std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>> now;
  for (const auto& touch : changed) {
    auto view = touch->view();
    if (!view || view->window() != &window_ || touch->cancelledForView_ || touch->ignoredByView_) {
      continue;
    }
    // On a view without multiple touch, a second touch that begins while another live, not ignored
    // touch is on it is ignored for its whole life.
    if (touch->phase_ == TouchPhase::Began && !view->isMultipleTouchEnabled()) {
      const bool viewBusy = std::any_of(touches_.begin(), touches_.end(), [&](const auto& other) {
        return other != touch && other->view() == view && !other->ignoredByView_ && !endsTouch(other->phase_);
      });
      if (viewBusy) {
        touch->ignoredByView_ = true;
        continue;
      }
    }
    // Once a touch has a queued phase, its later phases queue behind it so the view sees them in
    // order.
    const bool queued = std::any_of(delayed_.begin(), delayed_.end(),
                                    [&](const auto& entry) { return entry.touch == touch; });
    const ViewAccess access = accessFor(*touch, touch->phase_);
    if (access == ViewAccess::Cancel) {
      touch->cancelledForView_ = true;
      delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                    [&](const auto& entry) { return entry.touch == touch; }),
                     delayed_.end());
      // The view is told of the cancellation only if it saw Began; the queued phases are dropped
      // either way.
      if (touch->deliveredBegan_) {
        now.push_back({touch, TouchPhase::Cancelled});
      }
      continue;
    }
    if (queued || access == ViewAccess::Delay) {
      delayed_.push_back({touch, touch->phase_});
      continue;
    }
    if (touch->phase_ == TouchPhase::Began) {
      touch->deliveredBegan_ = true;
    }
    if (touch->phase_ == TouchPhase::Stationary) {
      continue;
    }
    // Later phases reach the view only if its Began was delivered.
    if (touch->deliveredBegan_ || touch->phase_ == TouchPhase::Began) {
      now.push_back({touch, touch->phase_});
    }
  }
  // Touches already cancelled by a recogniser that recognised earlier in the sequence get
  // their cancellation now as well.
  for (const auto& touch : touches_) {
    // Moved never yields Delay, so this asks only whether a recogniser now cancels the touch.
    if (!touch->cancelledForView_ && touch->deliveredBegan_ && !endsTouch(touch->phase_) &&
        std::find(changed.begin(), changed.end(), touch) == changed.end() &&
        accessFor(*touch, TouchPhase::Moved) == ViewAccess::Cancel) {
      touch->cancelledForView_ = true;
      now.push_back({touch, TouchPhase::Cancelled});
    }
  }
  deliver(now, event);
}

// Walks the queue in order, releasing entries that are now allowed and keeping those still delayed
// or behind a kept entry of the same touch.
void TouchDispatcher::flushDelayed(const TouchEvent& event) {
  std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>> now;
  std::vector<DelayedDelivery> keep;
  for (const auto& entry : delayed_) {
    const auto& touch = entry.touch;
    const bool blockedBefore = std::any_of(keep.begin(), keep.end(), [&](const auto& kept) { return kept.touch == touch; });
    // Entries of cancelled touches, or of touches whose view is gone or moved to another window,
    // are dropped.
    if (touch->cancelledForView_) {
      continue;
    }
    auto view = touch->view();
    if (!view || view->window() != &window_) {
      continue;
    }
    const ViewAccess access = accessFor(*touch, entry.phase);
    if (access == ViewAccess::Cancel) {
      touch->cancelledForView_ = true;
      if (touch->deliveredBegan_) {
        now.push_back({touch, TouchPhase::Cancelled});
      }
      continue;
    }
    if (blockedBefore || access == ViewAccess::Delay) {
      keep.push_back(entry);
      continue;
    }
    if (entry.phase == TouchPhase::Began) {
      touch->deliveredBegan_ = true;
    }
    if (touch->deliveredBegan_) {
      now.push_back({touch, entry.phase});
    }
  }
  // The queue is replaced before delivery, so it is already up to date during the view callbacks.
  delayed_ = std::move(keep);
  deliver(now, event);
}

// Runs only with no finger down.
void TouchDispatcher::finishSequence(double timestamp) {
  if (!touches_.empty()) {
    return;
  }
  // Recognisers that are done make room for the next gesture; those still possible keep
  // waiting for their next tap or for time, unless a new touch elsewhere began.
  bool changed = false;
  for (const auto& r : recognizers_) {
    if (r->isActive()) {
      r->commit(GestureState::Cancelled);
    }
  }
  std::vector<std::shared_ptr<GestureRecognizer>> keep;
  // Recognisers that are finished or have no view are reset and no longer tracked; the others stay
  // tracked.
  for (const auto& r : recognizers_) {
    if (r->isFinished() || r->view_ == nullptr) {
      r->resetForNextGesture();
      changed = true;
    } else {
      keep.push_back(r);
    }
  }
  recognizers_ = std::move(keep);
  // Removing recognisers can free those waiting on them through mustFail_, so requests are settled
  // again and the delayed deliveries they allow are released.
  if (changed) {
    settle();
    flushDelayed(TouchEvent(timestamp, {}));
    if (std::any_of(recognizers_.begin(), recognizers_.end(), [](const auto& r) { return r->isFinished(); })) {
      // Repeats while settling finished more recognisers; each pass removes the finished ones, so
      // the recursion stops.
      finishSequence(timestamp);
    }
  }
}

// A time-only tick: the same preparation as send, then delayed deliveries are released and a
// finished sequence is closed.
void TouchDispatcher::advanceTime(double timestamp) {
  if (!std::isfinite(timestamp)) {
    return;
  }
  dropDetachedRecognizers();
  timePassed(timestamp);
  settle();
  flushDelayed(TouchEvent(timestamp, touches_));
  finishSequence(timestamp);
}

void TouchDispatcher::cancelAll(double timestamp) {
  // With no touches and no recognisers there is nothing to cancel.
  if (touches_.empty() && recognizers_.empty()) {
    return;
  }
  for (const auto& touch : touches_) {
    touch->phase_ = TouchPhase::Cancelled;
    touch->timestamp_ = timestamp;
  }
  const auto cancelled = touches_;
  const TouchEvent event(timestamp, cancelled);
  // Recognisers first get touchesCancelled for every live touch; then active ones commit Cancelled
  // and the other unfinished ones fail without notice.
  deliverToRecognizers(cancelled, event);
  for (const auto& r : recognizers_) {
    if (r->isActive()) {
      r->commit(GestureState::Cancelled);
    } else if (!r->isFinished()) {
      r->state_ = GestureState::Failed;
      r->pending_.reset();
    }
  }
  std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>> now;
  for (const auto& touch : cancelled) {
    // Only views that saw Began and have not been told of a cancellation get one now.
    if (touch->deliveredBegan_ && !touch->cancelledForView_ && touch->view()) {
      touch->cancelledForView_ = true;
      now.push_back({touch, TouchPhase::Cancelled});
    }
  }
  // The queue and live touches are cleared before the views are called, so no delayed phase
  // reaches a view afterwards.
  delayed_.clear();
  touches_.clear();
  deliver(now, event);
  finishSequence(timestamp);
}

}  // namespace platform
