/*
 * Shows a busy indicator over a translucent black backdrop: a large white spinner just above the
 * middle of the frame, with a centred message line just below it. The constructor builds the view
 * hidden. startSpinningWithMessage shows it and stopSpinning hides it again, so the same view can
 * be reused for each busy phase.
 */
#include "app/screens/SpinView.h"

namespace {

constexpr double kSpinnerSize = 37;
constexpr double kLabelHeight = 24;

}  // namespace

SpinView::SpinView(const platform::Rect& frame) : platform::View(frame) {
  // A 0.6 alpha lets the screen beneath show through dimmed.
  setBackgroundColor(platform::Color{0, 0, 0, 0.6});
  const double width = frame.size.width;
  spinner_ = std::make_shared<platform::ActivityIndicatorView>(
      platform::ActivityIndicatorView::Style::WhiteLarge);
  // The spinner is centred horizontally with its bottom edge on the vertical middle; for a 320×480
  // frame it sits at (141.5, 203).
  spinner_->setFrame({{(width - kSpinnerSize) / 2, frame.size.height / 2 - kSpinnerSize},
                      {kSpinnerSize, kSpinnerSize}});
  // Flexible side margins keep the spinner centred when the view's width changes.
  spinner_->setAutoresizingMask(platform::kAutoresizeFlexibleLeftMargin |
                                platform::kAutoresizeFlexibleRightMargin);
  addSubview(spinner_);
  label_ = std::make_shared<platform::Label>(
      platform::Rect{{10, frame.size.height / 2 + 8}, {width - 20, kLabelHeight}});
  label_->setTextColor(platform::Color{1, 1, 1, 1});
  label_->setTextAlignment(platform::TextAlignment::Center);
  label_->setAutoresizingMask(platform::kAutoresizeFlexibleWidth);
  addSubview(label_);
  setHidden(true);
}

void SpinView::startSpinningWithMessage(const std::string& message) {
  message_ = message;
  spinner_->startAnimating();
  label_->setText(message);
  setHidden(false);
}

void SpinView::stopSpinning() {
  setHidden(true);
  spinner_->stopAnimating();
  // message_ keeps the last message after stopping.
  label_->setText("");
}
