/*
 * Implements the view tree. Geometry is held as centre, bounds and transform, and the frame is
 * derived from them. Hierarchy edits keep the superview and window back pointers in step and run
 * the move hooks in a fixed order. Hit testing and coordinate conversion chain each view's
 * transform to its superview. Setters drop non-finite input and call `setNeedsDisplay`, which
 * reaches the window only while the view is attached. Layout is lazy: `setNeedsLayout` sets a flag
 * that `layoutIfNeeded` consumes from the top down. Touches a view does not handle travel up the
 * superview chain.
 */
#include "platform/ui/toolkit/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/runloop/Dispatch.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/EdgeConstraint.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/GestureRecognizer.h"
#include "platform/ui/toolkit/MainThread.h"
#include "platform/ui/toolkit/ViewController.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

// Shared by every view: the duration of the most recent `animate` call, read back by
// `lastAnimationDuration`.
double lastDuration = 0;

// Zero, including negative zero, prints as "0", and non-finite values are spelled out. Anything
// else goes through %g, so 320 prints as "320" and 0.5 as "0.5".
std::string formatNumber(double value) {
  if (value == 0 || !std::isfinite(value)) {
    return value == 0 ? "0" : (std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf"));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

View::View() {
  requireMainThread("View");
}

// Delegating runs the main-thread check before the frame is set.
View::View(const Rect& frame) : View() {
  setFrame(frame);
}

// Clears the back pointers held by recognisers and subviews so they do not point at this view once
// it is gone. Subviews are also detached from the window, which runs their window hooks; subviews
// held elsewhere live on without a superview.
View::~View() {
  for (const auto& recognizer : recognizers_) {
    recognizer->view_ = nullptr;
  }
  for (const auto& subview : subviews_) {
    subview->superview_ = nullptr;
    subview->attachToWindow(nullptr);
  }
}

std::string View::description() const {
  const Rect f = frame();
  std::string text = std::string("<") + className() + " frame=(" + formatNumber(f.origin.x) + " " +
                     formatNumber(f.origin.y) + "; " + formatNumber(f.size.width) + " " +
                     formatNumber(f.size.height) + ")";
  // A tag of 0 is the unset default, so it is left out.
  if (tag_ != 0) {
    text += " tag=" + std::to_string(tag_);
  }
  if (hidden_) {
    text += " hidden";
  }
  return text + ">";
}

// Places a box of the bounds size centred on the origin, transforms it when the transform is not
// identity, and shifts it to the centre. Bounds size 100×40 with centre (60, 30) gives origin (10,
// 10). The bounds origin never affects the frame.
Rect View::frame() const {
  const Rect local{{-bounds_.size.width / 2, -bounds_.size.height / 2}, bounds_.size};
  const Rect box = transform_.isIdentity() ? local : transform_.apply(local);
  return rectOffset(box, center_.x, center_.y);
}

// Non-finite frames are ignored and negative sizes clamp to 0. The centre goes to the frame's
// middle, so (10, 20, 100, 50) gives (60, 45). The size is then applied while the bounds origin,
// the scroll offset, is kept.
void View::setFrame(const Rect& frame) {
  if (!std::isfinite(frame.origin.x) || !std::isfinite(frame.origin.y) ||
      !std::isfinite(frame.size.width) || !std::isfinite(frame.size.height)) {
    return;
  }
  const Size size{std::max(0.0, frame.size.width), std::max(0.0, frame.size.height)};
  setCenter({frame.origin.x + size.width / 2, frame.origin.y + size.height / 2});
  if (size != bounds_.size) {
    setBounds({bounds_.origin, size});
  }
}

void View::setBounds(const Rect& bounds) {
  if (!std::isfinite(bounds.origin.x) || !std::isfinite(bounds.origin.y) ||
      !std::isfinite(bounds.size.width) || !std::isfinite(bounds.size.height) ||
      bounds == bounds_) {
    return;
  }
  // The old bounds are passed on so the hook can tell a size change from a pure origin (scroll)
  // change.
  const Rect old = bounds_;
  bounds_ = {bounds.origin, {std::max(0.0, bounds.size.width), std::max(0.0, bounds.size.height)}};
  boundsDidChange(old);
  setNeedsDisplay();
}

// Only a size change autoresizes subviews and asks for layout; an origin-only change just redraws
// through `setBounds`.
void View::boundsDidChange(const Rect& oldBounds) {
  if (oldBounds.size != bounds_.size) {
    if (autoresizesSubviews_) {
      for (const auto& subview : subviews_) {
        subview->autoresize(oldBounds.size, bounds_.size);
      }
    }
    setNeedsLayout();
  }
}

void View::setCenter(Point center) {
  if (!isFinitePoint(center) || center == center_) {
    return;
  }
  center_ = center;
  setNeedsDisplay();
}

void View::setTransform(const AffineTransform& transform) {
  if (transform_ != transform) {
    transform_ = transform;
    setNeedsDisplay();
  }
}

void View::setTag(int tag) {
  tag_ = tag;
}

// Searches depth first with this view before its subviews. Since 0 is the default tag, asking for
// 0 usually returns this view.
std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) {
    return shared_from_this();
  }
  for (const auto& subview : subviews_) {
    if (auto found = subview->viewWithTag(tag)) {
      return found;
    }
  }
  return nullptr;
}

// `willMoveToWindow` runs before anything changes. The window hears `viewWillLeaveWindow` only
// when the view goes from a window to none, not when it moves between windows. `didMoveToWindow`
// runs after the whole subtree has been updated.
void View::attachToWindow(Window* window) {
  if (window_ == window) {
    return;
  }
  willMoveToWindow(window);
  if (window_ != nullptr && window == nullptr) {
    window_->viewWillLeaveWindow(this);
  }
  window_ = window;
  for (const auto& subview : subviews_) {
    subview->attachToWindow(window);
  }
  didMoveToWindow();
}

// Appending makes the view frontmost: `hitTest` scans subviews from the back of the list first.
void View::addSubview(std::shared_ptr<View> view) {
  insertSubview(std::move(view), subviews_.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
  requireMainThread("View::insertSubview");
  // Refuses null, the view itself and any of this view's ancestors, since adding an ancestor would
  // make a cycle.
  if (!view || view.get() == this || isDescendantOf(view.get())) {
    return;
  }
  // Reordering within the same superview fires no hooks. After the erase, later positions shift
  // down by one. Moving A in [A, B, C] to index 2 erases at 0, adjusts the index to 1 and gives
  // [B, A, C].
  if (view->superview_ == this) {
    auto current = std::find(subviews_.begin(), subviews_.end(), view);
    const auto position = static_cast<std::size_t>(current - subviews_.begin());
    subviews_.erase(current);
    if (index > position) {
      --index;
    }
    subviews_.insert(
        subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    setNeedsDisplay();
    return;
  }
  view->willMoveToSuperview(this);
  // A view taken from another superview is first detached from its window there and then attached
  // to this one. This happens even when both parents share a window, so it leaves and re-enters
  // that window.
  if (view->superview_ != nullptr) {
    view->superview_->removeSubviewAt(static_cast<std::size_t>(
        std::find(view->superview_->subviews_.begin(), view->superview_->subviews_.end(), view) -
        view->superview_->subviews_.begin()));
  }
  subviews_.insert(
      subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = this;
  view->attachToWindow(window_);
  view->didMoveToSuperview();
  didAddSubview(view.get());
  // The inherited tint may differ under the new superview, so the subtree is told and the view is
  // asked to lay out again.
  view->noteTintChange();
  view->setNeedsLayout();
  setNeedsDisplay();
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
  auto found = std::find_if(subviews_.begin(), subviews_.end(),
                            [&](const auto& v) { return v.get() == sibling; });
  // A sibling that is not found gives an index equal to the count, so the view is appended at the
  // front.
  insertSubview(std::move(view), static_cast<std::size_t>(found - subviews_.begin()));
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
  auto found = std::find_if(subviews_.begin(), subviews_.end(),
                            [&](const auto& v) { return v.get() == sibling; });
  insertSubview(std::move(view), found == subviews_.end()
                                     ? subviews_.size()
                                     : static_cast<std::size_t>(found - subviews_.begin()) + 1);
}

// An out-of-range index is ignored. This also covers callers whose search found nothing, because
// an end iterator turns into an index equal to the count.
void View::removeSubviewAt(std::size_t index) {
  if (index >= subviews_.size()) {
    return;
  }
  // The removed view may hold the last reference to itself here.
  std::shared_ptr<View> view = subviews_[index];
  // `willRemoveSubview` runs while the view is still in the list. The superview is cleared before
  // the view leaves the window, so the window hooks already see it without a parent.
  willRemoveSubview(view.get());
  setNeedsDisplay();
  subviews_.erase(subviews_.begin() + static_cast<std::ptrdiff_t>(index));
  view->superview_ = nullptr;
  view->attachToWindow(nullptr);
}

void View::removeFromSuperview() {
  requireMainThread("View::removeFromSuperview");
  if (superview_ == nullptr) {
    return;
  }
  // Holds this view alive through the removal when the superview had the last reference, so
  // `didMoveToSuperview` can still run. The lock is empty if no shared handle owns the view.
  auto keep = weak_from_this().lock();
  willMoveToSuperview(nullptr);
  View* parent = superview_;
  parent->removeSubviewAt(
      static_cast<std::size_t>(std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                                            [&](const auto& v) { return v.get() == this; }) -
                               parent->subviews_.begin()));
  didMoveToSuperview();
}

void View::bringSubviewToFront(const View* view) {
  auto found = std::find_if(subviews_.begin(), subviews_.end(),
                            [&](const auto& v) { return v.get() == view; });
  if (found != subviews_.end()) {
    // The copied handle keeps the view alive between the erase and the re-insert. Reordering fires
    // no hooks and only redraws.
    auto keep = *found;
    subviews_.erase(found);
    subviews_.push_back(keep);
    setNeedsDisplay();
  }
}

void View::sendSubviewToBack(const View* view) {
  auto found = std::find_if(subviews_.begin(), subviews_.end(),
                            [&](const auto& v) { return v.get() == view; });
  if (found != subviews_.end()) {
    auto keep = *found;
    subviews_.erase(found);
    subviews_.insert(subviews_.begin(), keep);
    setNeedsDisplay();
  }
}

// A view counts as its own descendant, because the walk starts at `this`.
bool View::isDescendantOf(const View* ancestor) const {
  for (const View* view = this; view != nullptr; view = view->superview_) {
    if (view == ancestor) {
      return true;
    }
  }
  return false;
}

void View::setHidden(bool hidden) {
  if (hidden_ != hidden) {
    hidden_ = hidden;
    setNeedsDisplay();
  }
}

void View::setAlpha(double alpha) {
  if (!std::isfinite(alpha)) {
    return;
  }
  // Out-of-range values clamp rather than fail: 1.5 becomes 1 and -0.2 becomes 0.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha_ != alpha) {
    alpha_ = alpha;
    setNeedsDisplay();
  }
}

void View::setContentScaleFactor(double scale) {
  if (!std::isfinite(scale) || scale <= 0 || scale == contentScaleFactor_) {
    return;
  }
  contentScaleFactor_ = scale;
  setNeedsDisplay();
}

void View::setBackgroundColor(Fill fill) {
  background_ = std::move(fill);
  setNeedsDisplay();
}

void View::setClipsToBounds(bool clips) {
  if (clipsToBounds_ != clips) {
    clipsToBounds_ = clips;
    setNeedsDisplay();
  }
}

void View::setBorderWidth(double width) {
  borderWidth_ = std::isfinite(width) && width > 0 ? width : 0;
  setNeedsDisplay();
}

void View::setBorderColor(Color color) {
  borderColor_ = color;
  setNeedsDisplay();
}

Color View::tintColor() const {
  // Walks up to the nearest view with its own tint.
  for (const View* view = this; view != nullptr; view = view->superview_) {
    if (view->tintColor_) {
      return *view->tintColor_;
    }
  }
  return defaultTintColor();
}

void View::setTintColor(std::optional<Color> tint) {
  tintColor_ = tint;
  noteTintChange();
}

void View::noteTintChange() {
  tintColorDidChange();
  setNeedsDisplay();
  // The recursion stops at subviews that set their own tint, because neither they nor their
  // subtrees inherit from this view.
  for (const auto& subview : subviews_) {
    if (!subview->tintColor_) {
      subview->noteTintChange();
    }
  }
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  setNeedsDisplay();
}

void View::layoutIfNeeded() {
  requireMainThread("View::layoutIfNeeded");
  // Holds this view alive in case a controller callback or `layoutSubviews` removes it.
  auto keep = weak_from_this().lock();
  if (needsLayout_) {
    // The flag is cleared before the work, so a `setNeedsLayout` made during layout stays set for
    // the next pass. The order is: controller's will-hook, then constraints, then
    // `layoutSubviews`, then controller's did-hook.
    needsLayout_ = false;
    if (controller_ != nullptr) {
      controller_->viewWillLayoutSubviews();
    }
    for (const auto& constraint : constraints_) {
      constraint->apply();
    }
    layoutSubviews();
    if (controller_ != nullptr) {
      controller_->viewDidLayoutSubviews();
    }
  }
  // Iterates over a copy because layout may change the subview list, and skips any subview that
  // was moved elsewhere meanwhile.
  const auto subviews = subviews_;
  for (const auto& subview : subviews) {
    if (subview->superview_ == this) {
      subview->layoutIfNeeded();
    }
  }
}

// Plain views report their current size, which makes `sizeToFit` leave their size as it is.
Size View::sizeThatFits(Size) const {
  return bounds_.size;
}

void View::sizeToFit() {
  const Size size = sizeThatFits(bounds_.size);
  const Rect current = frame();
  // Keeps the frame origin, not the centre. Frame (10, 10, 100, 40) fitting 50×20 becomes (10, 10,
  // 50, 20), and the centre moves from (60, 30) to (35, 20).
  setFrame({current.origin, size});
}

void View::addConstraint(std::shared_ptr<EdgeConstraint> constraint) {
  // Null and duplicate constraints are ignored. `removeConstraint` always asks for layout, even
  // when nothing was removed.
  if (constraint &&
      std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end()) {
    constraints_.push_back(std::move(constraint));
    setNeedsLayout();
  }
}

void View::removeConstraint(const EdgeConstraint* constraint) {
  constraints_.erase(std::remove_if(constraints_.begin(), constraints_.end(),
                                    [&](const auto& c) { return c.get() == constraint; }),
                     constraints_.end());
  setNeedsLayout();
}

void View::autoresize(const Size& oldSuperSize, const Size& newSuperSize) {
  if (autoresizingMask_ == kAutoresizeNone) {
    return;
  }
  Rect f = frame();
  // Each axis shares the change among its flexible parts, in proportion to their sizes
  // (equally when they are all zero).
  auto share = [](double before, double after, double& margin1, double& size, double& margin2,
                  bool flex1, bool flexSize, bool flex2) {
    const double delta = after - before;
    if (delta == 0 || !(flex1 || flexSize || flex2)) {
      return;
    }
    // With all flexible parts at zero, each takes an equal share. The second margin is recomputed
    // as the remainder, so it absorbs whatever a zero size clamp leaves over. For example,
    // widening from 100 to 160 with left 10, width 50 and both flexible gives left 20, width 100,
    // right 40.
    const double sum = (flex1 ? margin1 : 0) + (flexSize ? size : 0) + (flex2 ? margin2 : 0);
    const int count = (flex1 ? 1 : 0) + (flexSize ? 1 : 0) + (flex2 ? 1 : 0);
    auto part = [&](bool flex, double value) {
      if (!flex) {
        return 0.0;
      }
      return sum > 0 ? delta * value / sum : delta / count;
    };
    const double d1 = part(flex1, margin1);
    const double dSize = part(flexSize, size);
    margin1 += d1;
    size = std::max(0.0, size + dSize);
    margin2 = after - margin1 - size;
  };
  double left = f.origin.x;
  double width = f.size.width;
  double right = oldSuperSize.width - left - width;
  share(oldSuperSize.width, newSuperSize.width, left, width, right,
        autoresizingMask_ & kAutoresizeFlexibleLeftMargin,
        autoresizingMask_ & kAutoresizeFlexibleWidth,
        autoresizingMask_ & kAutoresizeFlexibleRightMargin);
  double top = f.origin.y;
  double height = f.size.height;
  double bottom = oldSuperSize.height - top - height;
  share(oldSuperSize.height, newSuperSize.height, top, height, bottom,
        autoresizingMask_ & kAutoresizeFlexibleTopMargin,
        autoresizingMask_ & kAutoresizeFlexibleHeight,
        autoresizingMask_ & kAutoresizeFlexibleBottomMargin);
  setFrame({{left, top}, {width, height}});
}

// A view with no window records nothing.
void View::setNeedsDisplay() {
  if (window_ != nullptr) {
    window_->noteDisplayChange();
  }
}

void View::draw(cairo_t*, const Rect&) {}

// Bounds coordinates include the scroll offset, so with a bounds origin of (0, 100) only points
// with y from 100 to 100 plus the height are inside.
bool View::pointInside(Point point) const {
  return rectContainsPoint(bounds_, point);
}

std::shared_ptr<View> View::hitTest(Point point) {
  // A hidden, non-interactive or nearly transparent view (alpha at most 0.01) hides its whole
  // subtree. Without clipping, subviews can still be hit outside this view's bounds.
  if (hidden_ || !userInteractionEnabled_ || alpha_ <= 0.01 || !isFinitePoint(point)) {
    return nullptr;
  }
  const bool inside = pointInside(point);
  if (clipsToBounds_ && !inside) {
    return nullptr;
  }
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    // The point is mapped into each subview's bounds coordinates through the inverse of that
    // subview's transform to its superview.
    const Point local = (*it)->transformToSuperview().inverted().apply(point);
    if (auto hit = (*it)->hitTest(local)) {
      return hit;
    }
  }
  return inside ? shared_from_this() : nullptr;
}

AffineTransform View::transformToSuperview() const {
  const Point boundsCenter{bounds_.origin.x + bounds_.size.width / 2,
                           bounds_.origin.y + bounds_.size.height / 2};
  // Moves the bounds centre to the origin, applies the transform, then moves to the centre in the
  // superview. With bounds (0, 0, 100, 40), centre (60, 30) and identity, bounds point (0, 0) maps
  // to (10, 10), the frame origin.
  return AffineTransform::translation(-boundsCenter.x, -boundsCenter.y)
      .concatenating(transform_)
      .concatenating(AffineTransform::translation(center_.x, center_.y));
}

AffineTransform View::transformToWindow() const {
  AffineTransform result;
  // The walk stops at the window, so the window's centre and transform are not applied. A detached
  // view goes up to the top of its tree.
  for (const View* view = this; view != nullptr && view != window_; view = view->superview_) {
    result = result.concatenating(view->transformToSuperview());
  }
  if (window_ != nullptr && window_ != this) {
    // The window's own bounds origin is its coordinate origin.
    result = result.concatenating(
        AffineTransform::translation(-window_->bounds_.origin.x, -window_->bounds_.origin.y));
  }
  return result;
}

Point View::convertPointToView(Point point, const View* view) const {
  const Point inWindow = transformToWindow().apply(point);
  // A null view means window coordinates; otherwise the point goes through window coordinates and
  // then into that view.
  return view == nullptr ? inWindow : view->transformToWindow().inverted().apply(inWindow);
}

Point View::convertPointFromView(Point point, const View* view) const {
  const Point inWindow = view == nullptr ? point : view->transformToWindow().apply(point);
  return transformToWindow().inverted().apply(inWindow);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
  AffineTransform toView = transformToWindow();
  if (view != nullptr) {
    toView = toView.concatenating(view->transformToWindow().inverted());
  }
  // Both steps are combined into one transform before it is applied to the rectangle.
  return toView.apply(rect);
}

void View::touchesBegan(const TouchSet& touches, const TouchEvent& event) {
  // A touch nobody handles climbs the superview chain and is dropped by the top view.
  if (superview_ != nullptr) {
    superview_->touchesBegan(touches, event);
  }
}

void View::touchesMoved(const TouchSet& touches, const TouchEvent& event) {
  if (superview_ != nullptr) {
    superview_->touchesMoved(touches, event);
  }
}

void View::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  if (superview_ != nullptr) {
    superview_->touchesEnded(touches, event);
  }
}

void View::touchesCancelled(const TouchSet& touches, const TouchEvent& event) {
  if (superview_ != nullptr) {
    superview_->touchesCancelled(touches, event);
  }
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) {
    return;
  }
  // A recogniser attached to another view is moved here. Adding it again to the same view changes
  // nothing.
  if (recognizer->view_ != nullptr && recognizer->view_ != this) {
    recognizer->view_->removeGestureRecognizer(recognizer.get());
  }
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) == recognizers_.end()) {
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
  }
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto found = std::find_if(recognizers_.begin(), recognizers_.end(),
                            [&](const auto& r) { return r.get() == recognizer; });
  if (found != recognizers_.end()) {
    (*found)->view_ = nullptr;
    recognizers_.erase(found);
  }
}

bool View::isFirstResponder() const {
  return window_ != nullptr && window_->firstResponder().get() == this;
}

bool View::becomeFirstResponder() {
  // Both the view's consent and a window are needed, and the window has the final say.
  if (!canBecomeFirstResponder() || window_ == nullptr) {
    return false;
  }
  return window_->makeFirstResponder(shared_from_this());
}

bool View::resignFirstResponder() {
  // Always reports success, and only clears focus when this view holds it.
  if (isFirstResponder()) {
    window_->makeFirstResponder(nullptr);
  }
  return true;
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool finished)> completion) {
  // The duration is recorded even with no changes. The changes run at once, and the completion is
  // posted so it runs after the caller returns, always with true.
  lastDuration = duration;
  if (changes) {
    changes();
  }
  if (completion) {
    mainQueue().async([completion = std::move(completion)] { completion(true); });
  }
}

double View::lastAnimationDuration() {
  return lastDuration;
}

}  // namespace platform
