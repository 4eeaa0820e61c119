/*
 * A Control that keeps per-state titles, title colours, shadow colours, images and background
 * images in maps keyed by state bits, and shows them through an image view and a title label
 * placed side by side. Every setter and every state or tint change funnels into refreshContent. It
 * resolves the current state's values through lookup, pushes them to the label and the image view,
 * and requests layout and display. layoutSubviews then positions the two subviews inside the
 * content insets, and draw paints only the background image.
 */
#include "platform/ui/toolkit/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"

namespace platform {

namespace {

constexpr double kHighlightedSystemAlpha = 0.2;

}  // namespace

Button::Button(Type type) : Button(type, Rect{}) {}

Button::Button(Type type, const Rect& frame)
    : Control(frame),
      type_(type),
      titleLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  // Sets the default label look: a 15-point system font, centred, cut in the middle when too long;
  // refreshContent then shows the initial state's content.
  titleLabel_->setFont(Font::system(15));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  addSubview(imageView_);
  addSubview(titleLabel_);
  refreshContent();
}

// Resolves in order: the exact state, then selected if the state has the selected bit, then
// normal, and gives nullopt when none is set. Example: with values for selected and normal only,
// highlighted|selected gets the selected value and highlighted alone gets normal.
template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  if (auto found = values.find(state); found != values.end()) {
    return found->second;
  }
  // Highlighted and selected together fall back to selected, then to normal.
  if ((state & kControlStateSelected) != 0) {
    if (auto found = values.find(kControlStateSelected); found != values.end()) {
      return found->second;
    }
  }
  if (auto found = values.find(kControlStateNormal); found != values.end()) {
    return found->second;
  }
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  // Passing nullopt removes this state's value, so the state falls back again.
  if (title) {
    titles_[state] = std::move(*title);
  } else {
    titles_.erase(state);
  }
  refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  refreshContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
  return lookup(titleColors_, state);
}

void Button::setTitleShadowColor(std::optional<Color> color, unsigned state) {
  if (color) {
    titleShadowColors_[state] = *color;
  } else {
    titleShadowColors_.erase(state);
  }
  refreshContent();
}

void Button::setImage(std::shared_ptr<const Image> image, unsigned state) {
  if (image) {
    images_[state] = std::move(image);
  } else {
    images_.erase(state);
  }
  refreshContent();
}

std::shared_ptr<const Image> Button::imageForState(unsigned state) const {
  return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, unsigned state) {
  if (image) {
    backgroundImages_[state] = std::move(image);
  } else {
    backgroundImages_.erase(state);
  }
  refreshContent();
}

std::shared_ptr<const Image> Button::backgroundImageForState(unsigned state) const {
  return lookup(backgroundImages_, state).value_or(nullptr);
}

std::string Button::currentTitle() const {
  return titleForState(state()).value_or("");
}

std::shared_ptr<const Image> Button::currentImage() const {
  return imageForState(state());
}

std::shared_ptr<const Image> Button::currentBackgroundImage() const {
  return backgroundImageForState(state());
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  contentInsets_ = insets;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

// No title gives nullopt rather than an empty string.
std::optional<std::string> Button::tappableTitle() const {
  const std::string title = currentTitle();
  if (title.empty()) {
    return std::nullopt;
  }
  return title;
}

void Button::refreshContent() {
  const unsigned current = state();
  titleLabel_->setText(currentTitle());
  std::optional<Color> color = titleColorForState(current);
  // A system button uses its tint, or grey when disabled, and takes a title colour only when one
  // is set for exactly this state; a colour reached by fallback does not override the tint.
  // Highlighting then cuts the alpha to a fifth.
  if (type_ == Type::System) {
    Color tint = isEnabled() ? tintColor() : greyColor();
    if (color && titleColors_.count(current) != 0) {
      tint = *color;
    }
    if (isHighlighted()) {
      tint.alpha *= kHighlightedSystemAlpha;
    }
    color = tint;
  }
  // Custom buttons use the looked-up colour, or white when none is set.
  titleLabel_->setTextColor(color.value_or(whiteColor()));
  titleLabel_->setShadowColor(lookup(titleShadowColors_, current));
  // System buttons keep the label enabled because their disabled look comes from the grey colour;
  // for custom buttons the label follows the button.
  titleLabel_->setEnabled(type_ == Type::System || isEnabled());
  imageView_->setImage(currentImage());
  setNeedsLayout();
  setNeedsDisplay();
}

void Button::stateDidChange() {
  refreshContent();
}

void Button::tintColorDidChange() {
  refreshContent();
}

// Image and title sit side by side, so their widths add and the height is the larger of the two; a
// background image only sets a minimum, and the content insets are added last. Example: a 20x20
// image, a 40.3x18 title, an 80x30 background and 5-point insets give 61x20, raised to 80x30, then
// 90x40.
Size Button::sizeThatFits(Size) const {
  Size size;
  if (auto image = currentImage()) {
    size = image->size();
  }
  const std::string title = currentTitle();
  if (!title.empty()) {
    const Size text = titleLabel_->font().sizeOfLine(title);
    size.width += std::ceil(text.width);
    size.height = std::max(size.height, std::ceil(text.height));
  }
  if (auto background = currentBackgroundImage()) {
    size.width = std::max(size.width, background->size().width);
    size.height = std::max(size.height, background->size().height);
  }
  size.width += contentInsets_.left + contentInsets_.right;
  size.height += contentInsets_.top + contentInsets_.bottom;
  return size;
}

void Button::layoutSubviews() {
  const Rect content = insetRect(bounds(), contentInsets_);
  Size imageSize = currentImage() ? currentImage()->size() : Size{};
  imageSize.width = std::min(imageSize.width, content.size.width);
  imageSize.height = std::min(imageSize.height, content.size.height);
  const std::string title = currentTitle();
  Size titleSize;
  if (!title.empty()) {
    const Size text = titleLabel_->font().sizeOfLine(title);
    // The title gets the width left after the image, and a multi-line label takes all the
    // remaining room.
    titleSize = {std::min(std::ceil(text.width), std::max(0.0, content.size.width - imageSize.width)),
                 std::min(std::ceil(text.height), content.size.height)};
    if (titleLabel_->numberOfLines() != 1) {
      titleSize.width = std::max(0.0, content.size.width - imageSize.width);
      titleSize.height = content.size.height;
    }
  }
  const double total = imageSize.width + titleSize.width;
  double x = content.origin.x;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Center:
      // Example: 100 points of content holding 61 points of image and title start 19.5 points in.
      x += (content.size.width - total) / 2;
      break;
    case ContentHorizontalAlignment::Right:
      x += content.size.width - total;
      break;
    // Fill keeps the left edge and stretches the title over the rest of the width.
    case ContentHorizontalAlignment::Fill:
      titleSize.width = std::max(0.0, content.size.width - imageSize.width);
      break;
    case ContentHorizontalAlignment::Left:
      break;
  }
  auto top = [&](double height) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::Top:
        return content.origin.y;
      case ContentVerticalAlignment::Bottom:
        return content.origin.y + content.size.height - height;
      default:
        return content.origin.y + (content.size.height - height) / 2;
    }
  };
  // Vertical fill stretches only the title; the image falls to the centred default in top.
  if (contentVerticalAlignment() == ContentVerticalAlignment::Fill) {
    titleSize.height = content.size.height;
  }
  const Rect imageFrame{{x, top(imageSize.height)}, imageSize};
  const Rect titleFrame{{x + imageSize.width, top(titleSize.height)}, titleSize};
  // The per-part insets shrink each frame after placement, so neither one moves the other part.
  imageView_->setFrame(insetRect(imageFrame, imageInsets_));
  titleLabel_->setFrame(insetRect(titleFrame, titleInsets_));
}

// The title and image draw themselves as subviews; only the background image, stretched over the
// bounds, is drawn here.
void Button::draw(cairo_t* cr, const Rect& bounds) {
  if (auto background = currentBackgroundImage()) {
    drawImage(cr, *background, bounds);
  }
}

}  // namespace platform
