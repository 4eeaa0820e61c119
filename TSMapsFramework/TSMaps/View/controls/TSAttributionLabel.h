#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "TSMapsFramework/TSMaps/View/controls/TSAttributionLabelDelegate.h"
#include "platform/ui/Color.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Label.h"

// The addresses behind the map view's two attribution labels.
inline constexpr const char* kTSCompanyAttributionURL =
    "http://developer.example.com/?source=sdkIOS#tour";
inline constexpr const char* kTSOsmAttributionURL = "https://www.openstreetmap.org/copyright";

// The text and outline colours of an attribution for the main style's file name: dark text
// with a light outline on the day styles, grey text with a black outline at night.
struct TSAttributionColors {
  platform::Color text;
  platform::Color outline;
  bool operator==(const TSAttributionColors&) const = default;
};
TSAttributionColors attributionColorsForStyleFile(std::string_view styleFileName);

// A tappable link over the map: underlined text outlined so that it reads on any map, in
// the colours of the current main style, with a transparent button of the label's first
// size over it that catches taps. Main thread only.
class TSAttributionLabel : public platform::Label {
 public:
  TSAttributionLabel(const platform::Rect& frame, std::string url);

  const char* className() const override { return "TSAttributionLabel"; }

  // Not owned: the map view holding the label is its delegate.
  TSAttributionLabelDelegate* delegate() const { return delegate_; }
  void setDelegate(TSAttributionLabelDelegate* delegate) { delegate_ = delegate; }
  const std::string& attributionURL() const { return attributionURL_; }
  void setAttributionURL(std::string url) { attributionURL_ = std::move(url); }
  const std::shared_ptr<platform::Button>& button() const { return button_; }

  // The button's touch-up-inside action.
  void didTapButton();

  // The underline, then the text three times: as it is, outlined, filled; each cast with a
  // shadow of the outline colour half a point above.
  void draw(cairo_t* cr, const platform::Rect& bounds) override;

 private:
  TSAttributionLabelDelegate* delegate_ = nullptr;
  std::string attributionURL_;
  std::shared_ptr<platform::Button> button_;
};
