#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Color.h"

// The colours of a visual advice image for one country and street type.
class TSVisualAdviceConfiguration {
 public:
  // A new configuration on every call, all four colours transparent black.
  static std::shared_ptr<TSVisualAdviceConfiguration> visualAdviceColor() {
    return std::make_shared<TSVisualAdviceConfiguration>();
  }

  const std::string& countryCode() const { return countryCode_; }
  void setCountryCode(std::string code) { countryCode_ = std::move(code); }
  int32_t streetType() const { return streetType_; }
  void setStreetType(int32_t type) { streetType_ = type; }
  // Roads that may be entered.
  const platform::Color& allowedStreetColor() const { return allowedStreetColor_; }
  void setAllowedStreetColor(platform::Color color) { allowedStreetColor_ = color; }
  // Roads that may not be entered.
  const platform::Color& forbiddenStreetColor() const { return forbiddenStreetColor_; }
  void setForbiddenStreetColor(platform::Color color) { forbiddenStreetColor_ = color; }
  // The route's road and its arrow.
  const platform::Color& routeStreetColor() const { return routeStreetColor_; }
  void setRouteStreetColor(platform::Color color) { routeStreetColor_ = color; }
  const platform::Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(platform::Color color) { backgroundColor_ = color; }

 private:
  static constexpr platform::Color kTransparentBlack{0, 0, 0, 0};

  std::string countryCode_;
  int32_t streetType_ = 0;
  platform::Color allowedStreetColor_ = kTransparentBlack;
  platform::Color forbiddenStreetColor_ = kTransparentBlack;
  platform::Color routeStreetColor_ = kTransparentBlack;
  platform::Color backgroundColor_ = kTransparentBlack;
};
