/*
 * Builds touches from their first event and maps their stored window locations into any view's
 * bounds coordinates. It also picks the touches of an event that began on a given view. A new
 * touch starts with its previous location and its begin time equal to the current ones.
 */
#include "platform/ui/toolkit/Touch.h"

#include "platform/ui/toolkit/View.h"

namespace platform {

Touch::Touch(std::int64_t identity, Window* window, Point location, double timestamp, int tapCount)
    : identity_(identity),
      window_(window),
      location_(location),
      previousLocation_(location),
      tapCount_(tapCount),
      timestamp_(timestamp),
      beganAt_(timestamp) {}

Point Touch::locationInView(const View* view) const {
  // The view's window transform is inverted to take a window point back into the view's
  // coordinates.
  return view == nullptr ? location_ : view->transformToWindow().inverted().apply(location_);
}

Point Touch::previousLocationInView(const View* view) const {
  return view == nullptr ? previousLocation_ : view->transformToWindow().inverted().apply(previousLocation_);
}

std::vector<std::shared_ptr<Touch>> TouchEvent::touchesForView(const View* view) const {
  std::vector<std::shared_ptr<Touch>> found;
  for (const auto& touch : touches_) {
    // The comparison is against the view the touch began on; once that view is gone the touch
    // yields null, so asking for a null view returns the touches whose views no longer exist.
    if (touch->view().get() == view) {
      found.push_back(touch);
    }
  }
  return found;
}

}  // namespace platform
