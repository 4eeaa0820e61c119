#pragma once

class TSCalloutView;

namespace platform {
class Button;
}

// Taps on the built-in callout's buttons. Both reports are optional: each does nothing
// unless overridden.
class TSCalloutViewDelegate {
 public:
  virtual ~TSCalloutViewDelegate() = default;
  virtual void calloutViewDidTapLeftButton(TSCalloutView& /*callout*/,
                                           platform::Button& /*button*/) {}
  virtual void calloutViewDidTapRightButton(TSCalloutView& /*callout*/,
                                            platform::Button& /*button*/) {}
};
