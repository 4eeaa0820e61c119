/*
 * Holds one tab's title, images, tag and enabled flag; each setter except `setTag` calls
 * `changed`, which, while the host bar is still alive, marks the bar and every subview of it for
 * layout and redraw.
 */
#include "platform/ui/toolkit/TabBarItem.h"

#include "platform/ui/toolkit/View.h"

namespace platform {

TabBarItem::TabBarItem(std::string title, std::shared_ptr<const Image> image, int tag)
    : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

void TabBarItem::changed() {
  if (auto bar = host_.lock()) {
    bar->setNeedsLayout();
    bar->setNeedsDisplay();
    // Each subview is redrawn so the button showing this item picks up the change.
    for (const auto& button : bar->subviews()) {
      button->setNeedsDisplay();
    }
  }
}

void TabBarItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void TabBarItem::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  changed();
}

void TabBarItem::setSelectedImage(std::shared_ptr<const Image> image) {
  selectedImage_ = std::move(image);
  changed();
}

void TabBarItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

}  // namespace platform
