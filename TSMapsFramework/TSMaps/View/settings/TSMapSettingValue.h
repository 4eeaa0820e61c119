#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "TSMapsFramework/TSMaps/Common/settings/TSCameraSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapInternationalizationSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSTrailSettings.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapZoomLimits.h"
#include "platform/ui/Geometry.h"

// The value of one map setting, of its property's type; an object setting that holds
// nothing is an empty pointer of its class.
using TSMapSettingValue = std::variant<
    bool, int, float, platform::Point, TSMapZoomLimits, std::shared_ptr<TSCameraSettings>,
    std::shared_ptr<TSMapInternationalizationSettings>, std::shared_ptr<TSTrailSettings>>;

// The value as T, none when it holds another type.
template <class T>
std::optional<T> tsMapSettingValueAs(const TSMapSettingValue& value) {
  if (const T* held = std::get_if<T>(&value)) {
    return *held;
  }
  return std::nullopt;
}
