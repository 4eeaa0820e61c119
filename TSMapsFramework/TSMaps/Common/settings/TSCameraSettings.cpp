/*
 * Builds camera settings from three values and prints them.
 */
#include "TSMapsFramework/TSMaps/Common/settings/TSCameraSettings.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

// Starts from the default camera and overwrites all three values, so none of the header defaults
// survives; no value is range-checked.
std::shared_ptr<TSCameraSettings> TSCameraSettings::cameraSettingsWithCenter(float center,
                                                                             float tilt,
                                                                             float distance) {
  auto settings = cameraSettings();
  settings->setCenter(center);
  settings->setTilt(tilt);
  settings->setDistance(distance);
  return settings;
}

// Puts each value on its own line, starting with a newline.
std::string TSCameraSettings::description() const {
  return tsFormat("\ncenter=%f \ntilt=%f \ndistance=%f", center_, tilt_, distance_);
}
