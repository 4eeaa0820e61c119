#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteTypes.h"
#include "TSMapsFramework/TSMaps/Common/route/TSZoomLevelConfiguration.h"

// The screen offset of the position marker while navigating, as fractions of the view.
struct TSPositionerAlignment {
  float vertical = 0.0f;
  float horizontal = 0.0f;

  bool operator==(const TSPositionerAlignment&) const = default;
};

// Speeds above the limit at which speed warnings start.
struct TSSpeedWarningThreshold {
  float speedWarningThresholdInCity = 0.0f;
  float speedWarningThresholdOutsideCity = 0.0f;

  bool operator==(const TSSpeedWarningThreshold&) const = default;
};

// How turn-by-turn navigation runs.
class TSNavigationSettings {
 public:
  using ZoomLevels = std::vector<std::shared_ptr<TSZoomLevelConfiguration>>;

  static std::shared_ptr<TSNavigationSettings> navigationSettings() {
    return std::make_shared<TSNavigationSettings>();
  }

  // The distance units of advice.
  int32_t distanceFormat() const { return distanceFormat_; }
  void setDistanceFormat(int32_t format) { distanceFormat_ = format; }
  // Selects the advice places folder and the engine's navigation mode.
  TSTransportMode transportMode() const { return transportMode_; }
  void setTransportMode(TSTransportMode mode) { transportMode_ = mode; }
  const TSPositionerAlignment& positionerAlignment() const { return positionerAlignment_; }
  void setPositionerAlignment(TSPositionerAlignment alignment) { positionerAlignment_ = alignment; }
  const TSSpeedWarningThreshold& speedWarningThreshold() const { return speedWarningThreshold_; }
  void setSpeedWarningThreshold(TSSpeedWarningThreshold threshold) {
    speedWarningThreshold_ = threshold;
  }
  // The zoom level per speed range of automatic zoom; absent means a fixed zoom.
  const std::optional<ZoomLevels>& zoomLevelConfigurations() const {
    return zoomLevelConfigurations_;
  }
  void setZoomLevelConfigurations(std::optional<ZoomLevels> configurations) {
    zoomLevelConfigurations_ = std::move(configurations);
  }
  // Draws the route split at the current position.
  bool enableSplitRoute() const { return enableSplitRoute_; }
  void setEnableSplitRoute(bool enable) { enableSplitRoute_ = enable; }
  TSNavigationType navigationType() const { return navigationType_; }
  void setNavigationType(TSNavigationType type) { navigationType_ = type; }
  // Draws the raw positions beside the matched ones.
  bool showRealGPSPositions() const { return showRealGPSPositions_; }
  void setShowRealGPSPositions(bool show) { showRealGPSPositions_ = show; }
  // Metres around a via point whose entering and leaving is told.
  int32_t viaPointNotificationDistance() const { return viaPointNotificationDistance_; }
  void setViaPointNotificationDistance(int32_t metres) { viaPointNotificationDistance_ = metres; }
  bool showStreetNamePopUpsOnRoute() const { return showStreetNamePopUpsOnRoute_; }
  void setShowStreetNamePopUpsOnRoute(bool show) { showStreetNamePopUpsOnRoute_ = show; }
  // Records floating-car data during navigation.
  bool enableFCD() const { return enableFCD_; }
  void setEnableFCD(bool enable) { enableFCD_ = enable; }
  // The plain position icon instead of the navigation arrow.
  bool showCurrentPositionIconForCCP() const { return showCurrentPositionIconForCCP_; }
  void setShowCurrentPositionIconForCCP(bool show) { showCurrentPositionIconForCCP_ = show; }

  std::string description() const;

 private:
  int32_t distanceFormat_ = 0;
  TSTransportMode transportMode_ = TSTransportModeCar;
  TSPositionerAlignment positionerAlignment_{-0.25f, 0.0f};
  TSSpeedWarningThreshold speedWarningThreshold_;
  std::optional<ZoomLevels> zoomLevelConfigurations_;
  bool enableSplitRoute_ = false;
  TSNavigationType navigationType_ = TSNavigationTypeRealPositions;
  bool showRealGPSPositions_ = false;
  int32_t viaPointNotificationDistance_ = 200;
  bool showStreetNamePopUpsOnRoute_ = false;
  bool enableFCD_ = true;
  bool showCurrentPositionIconForCCP_ = false;
};
