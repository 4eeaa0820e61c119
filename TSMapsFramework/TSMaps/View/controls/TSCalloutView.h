#pragma once

#include <memory>

#include "TSMapsFramework/TSMaps/View/controls/TSCalloutViewDelegate.h"
#include "platform/location/Location.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/View.h"

// The built-in callout: a bubble of two stretched halves with an arrow piece between them
// pointing down at a place on the map, a title, a subtitle and a button at each end. The
// map view places it; it starts hidden. Its pictures come from the kit bundle's
// "MapViewResources"; a missing one leaves its view without a picture. Main thread only.
class TSCalloutView : public platform::View {
 public:
  static constexpr platform::Rect kDefaultFrame{{10, 100}, {300, 50}};

  // A new callout with the default frame.
  static std::shared_ptr<TSCalloutView> calloutView();
  explicit TSCalloutView(const platform::Rect& frame);

  const char* className() const override { return "TSCalloutView"; }

  // Not owned: a delegate resets itself before it goes.
  TSCalloutViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TSCalloutViewDelegate* delegate) { delegate_ = delegate; }

  // Where the arrow points, and the anchor's offset from that place's screen point (only
  // its y is used).
  platform::Location location() const { return location_; }
  void setLocation(platform::Location location) { location_ = location; }
  platform::Point calloutOffset() const { return calloutOffset_; }
  void setCalloutOffset(platform::Point offset) { calloutOffset_ = offset; }
  // Keep the bubble on screen and move the arrow under the anchor.
  bool dynamicArrowPositioning() const { return dynamicArrowPositioning_; }
  void setDynamicArrowPositioning(bool dynamic) { dynamicArrowPositioning_ = dynamic; }
  // At or below this zoom level the map view moves the bubble off screen.
  float minZoomLevel() const { return minZoomLevel_; }
  void setMinZoomLevel(float zoom) { minZoomLevel_ = zoom; }

  const std::shared_ptr<platform::ImageView>& leftImageView() const { return leftImageView_; }
  const std::shared_ptr<platform::ImageView>& rightImageView() const { return rightImageView_; }
  // The arrow, reaching 15 points below the bubble.
  const std::shared_ptr<platform::ImageView>& middleImageView() const { return middleImageView_; }
  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::Label>& subtitleLabel() const { return subtitleLabel_; }
  const std::shared_ptr<platform::Button>& leftButton() const { return leftButton_; }
  const std::shared_ptr<platform::Button>& rightButton() const { return rightButton_; }

  // The buttons' touch-up-inside actions.
  void leftButtonAction();
  void rightButtonAction();

 private:
  void addUI();

  TSCalloutViewDelegate* delegate_ = nullptr;
  platform::Location location_;
  platform::Point calloutOffset_;
  bool dynamicArrowPositioning_ = true;
  float minZoomLevel_ = 1.0f;
  std::shared_ptr<platform::ImageView> leftImageView_;
  std::shared_ptr<platform::ImageView> rightImageView_;
  std::shared_ptr<platform::ImageView> middleImageView_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::Label> subtitleLabel_;
  std::shared_ptr<platform::Button> leftButton_;
  std::shared_ptr<platform::Button> rightButton_;
};
