/*
 * Holds what a navigation bar shows for one controller; each setter stores its value and then
 * calls changed, so the bar hosting the item redoes its layout and redraws.
 */
#include "platform/ui/toolkit/NavigationItem.h"

#include "platform/ui/toolkit/View.h"

namespace platform {

void NavigationItem::changed() {
  // The host is held weakly; when that bar is gone or was never set, the new value is stored and
  // nothing is told.
  if (auto bar = host_.lock()) {
    bar->setNeedsLayout();
    bar->setNeedsDisplay();
  }
}

void NavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  left_ = std::move(item);
  changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  right_ = std::move(item);
  changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
  hidesBackButton_ = hides;
  changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  back_ = std::move(item);
  changed();
}

}  // namespace platform
