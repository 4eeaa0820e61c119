/*
 * Builds the built-in callout: a bubble made of left and right halves with an arrow piece between
 * them, title and subtitle labels, and a button at each end. Each button's touch-up-inside goes to
 * the delegate together with that button. The callout starts hidden. Its images come from the kit
 * bundle's MapViewResources folder at the screen's scale. Every frame is a fixed number except the
 * right button's, which takes the view's width at build time.
 */
#include "TSMapsFramework/TSMaps/View/controls/TSCalloutView.h"

#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"
#include "platform/ui/toolkit/EdgeInsets.h"
#include "platform/ui/toolkit/Image.h"

namespace {

constexpr platform::Color kClear{0, 0, 0, 0};
constexpr platform::Color kBlack{0, 0, 0, 1};
// The caps mark the edges of each picture that keep their size when it is stretched.
constexpr platform::EdgeInsets kBubbleCaps{0, 10, 0, 10};
constexpr platform::EdgeInsets kArrowCaps{24, 0, 41, 31};

// A picture of the kit bundle's "MapViewResources", its "@2x" variant on a screen of
// scale 2 or more when there is one; none when missing or unreadable.
std::shared_ptr<const platform::Image> calloutImage(const std::string& name) {
  const auto folder = kitResourceBundlePath() / "MapViewResources";
  // On a screen of scale 2 or more, the @2x file is tried first at scale 2. If it is missing or
  // unreadable, the plain file is loaded at scale 1.
  if (platform::Image::preferredScale() >= 2) {
    if (auto image = platform::Image::fromFile(folder / (name + "@2x.png"), 2)) {
      return image;
    }
  }
  return platform::Image::fromFile(folder / (name + ".png"), 1);
}

std::shared_ptr<const platform::Image> resizableCalloutImage(const std::string& name,
                                                             const platform::EdgeInsets& caps) {
  const auto image = calloutImage(name);
  // A missing picture gives none here, rather than a stretched empty image.
  return image == nullptr ? nullptr : image->resizable(caps);
}

std::shared_ptr<platform::Label> calloutLabel(const platform::Rect& frame, std::string text) {
  auto label = std::make_shared<platform::Label>(frame);
  label->setText(std::move(text));
  label->setTextColor(kBlack);
  label->setBackgroundColor(kClear);
  label->setTextAlignment(platform::TextAlignment::Left);
  return label;
}

}  // namespace

std::shared_ptr<TSCalloutView> TSCalloutView::calloutView() {
  return std::make_shared<TSCalloutView>(kDefaultFrame);
}

TSCalloutView::TSCalloutView(const platform::Rect& frame) : platform::View(frame) {
  // The callout stays hidden until its owner places and shows it.
  setHidden(true);
  addUI();
}

void TSCalloutView::addUI() {
  // The width is read once here. Only the right button depends on it, so a 300-wide view puts that
  // button at x 250, and a later resize does not move it.
  const double width = bounds().size.width;
  leftImageView_ = std::make_shared<platform::ImageView>(platform::Rect{{0, 0}, {150, 50}});
  leftImageView_->setImage(resizableCalloutImage("popup_element_left", kBubbleCaps));
  rightImageView_ = std::make_shared<platform::ImageView>(platform::Rect{{150, 0}, {150, 50}});
  rightImageView_->setImage(resizableCalloutImage("popup_element_right", kBubbleCaps));
  // The arrow piece spans x 140 to 160, covering the seam where the halves meet at 150. At 65 high
  // it reaches 15 below the 50-high halves.
  middleImageView_ = std::make_shared<platform::ImageView>(platform::Rect{{140, 0}, {20, 65}});
  middleImageView_->setImage(resizableCalloutImage("popup_element_center", kArrowCaps));
  titleLabel_ = calloutLabel({{60, 2}, {180, 25}}, "Title");
  subtitleLabel_ = calloutLabel({{60, 27}, {180, 15}}, "Subtitle");
  subtitleLabel_->setFont(platform::Font::system(12));

  // The buttons belong to this view and go with it, so their actions may address it.
  leftButton_ = std::make_shared<platform::Button>(platform::Button::Type::Custom,
                                                   platform::Rect{{0, 0}, {50, 50}});
  leftButton_->setImage(calloutImage("icon_popup_quickroute"));
  leftButton_->addAction(platform::kControlEventTouchUpInside,
                         [this](platform::Control&) { leftButtonAction(); });
  rightButton_ = std::make_shared<platform::Button>(platform::Button::Type::Custom,
                                                    platform::Rect{{width - 50, 0}, {50, 50}});
  rightButton_->setImage(calloutImage("icon_arrow_black"));
  rightButton_->addAction(platform::kControlEventTouchUpInside,
                          [this](platform::Control&) { rightButtonAction(); });

  // Each subview is added after the ones it must cover. The images go first, then the labels, then
  // the buttons last, so the buttons stay in front to catch taps.
  addSubview(leftImageView_);
  addSubview(rightImageView_);
  addSubview(middleImageView_);
  addSubview(titleLabel_);
  addSubview(subtitleLabel_);
  addSubview(leftButton_);
  addSubview(rightButton_);
}

// With no delegate, the tap is dropped. Otherwise the delegate gets this callout and the tapped
// button.
void TSCalloutView::leftButtonAction() {
  if (delegate_ != nullptr) {
    delegate_->calloutViewDidTapLeftButton(*this, *leftButton_);
  }
}

// The right button follows the same rule: no delegate, no report.
void TSCalloutView::rightButtonAction() {
  if (delegate_ != nullptr) {
    delegate_->calloutViewDidTapRightButton(*this, *rightButton_);
  }
}
