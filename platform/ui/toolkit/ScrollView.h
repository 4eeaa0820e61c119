#pragma once

#include <memory>

#include "platform/ui/toolkit/PanGestureRecognizer.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
};

// A view whose bounds origin is the offset into its larger content. A pan along an axis
// it can scroll moves the content with the finger (no inertia, no bouncing past the
// ends); a pan along the other axis is left to the views behind.
class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(const Rect& frame);
  const char* className() const override { return "ScrollView"; }

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset, bool animated = false);
  // The largest offset on each axis (0 when the content fits).
  Point maximumContentOffset() const;
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);

  // Scrolls the least that shows the rectangle, within the content.
  void scrollRectToVisible(const Rect& rect, bool animated);
  // Scrolls by a distance (the mouse wheel), clamped to the content; false when it could
  // not move at all.
  bool scrollBy(double dx, double dy);

  void flashScrollIndicators() { ++flashCount_; }
  int scrollIndicatorFlashCount() const { return flashCount_; }

  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  PanGestureRecognizer& panGestureRecognizer() { return *pan_; }
  bool isDragging() const { return dragging_; }

 protected:
  // Whether the pan may begin with this translation; subclasses may claim other pans.
  virtual bool panShouldBegin(Point translation);
  virtual void panChanged(PanGestureRecognizer& pan);
  virtual void didScroll() {}
  Point clampedOffset(Point offset) const;

 private:
  void setup();

  Size contentSize_;
  bool alwaysBounceVertical_ = false;
  bool scrollEnabled_ = true;
  int flashCount_ = 0;
  bool dragging_ = false;
  Point dragStartOffset_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace platform
