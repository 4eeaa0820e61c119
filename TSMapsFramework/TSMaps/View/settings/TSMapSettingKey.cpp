/*
 * Gives each setting key its property's name and lists every key. Both are indexed by the
 * enumerator's value, so the name table below must follow the enum's declaration order entry for
 * entry.
 */
#include "TSMapsFramework/TSMaps/View/settings/TSMapSettingKey.h"

namespace {

// Entry n is the name of the key whose value is n, so entry 0 is "rotationEnabled". A name out of
// place would give a key another key's name.
constexpr std::array<std::string_view, kTSMapSettingKeyCount> kNames = {
    "rotationEnabled",
    "panningEnabled",
    "zoomWithCenterAnchor",
    "inertiaEnabled",
    "showCompass",
    "showAccuracyCircle",
    "compassOffset",
    "enabledRendering",
    "showDebugView",
    "orientationIndicatorType",
    "displayMode",
    "cameraSettings",
    "terrainElevationEnabled",
    "poiDisplayingOption",
    "mapInternationalization",
    "zoomLimits",
    "annotationTapZoomLimit",
    "trailSettings",
    "showCurrentPosition",
    "showStreetNamePopUps",
    "showBicycleLanes",
    "showHouseNumbers",
    "showOneWays",
    "showStreetBadges",
    "frameRate",
    "showWikiTravelPOIs",
    "osmAttributionPosition",
    "companyAttributionPosition",
    "companyAttributionOffset",
    "drawingOrderType",
    "followUserPosition",
    "headingMode",
    "transparencyEnabled",
    "showMapPoiIcons",
};

// Stops the build if the last key's value plus one differs from the count. For example, a 35th key
// added without raising kTSMapSettingKeyCount fails here.
static_assert(static_cast<std::size_t>(TSMapSettingKey::showMapPoiIcons) + 1 ==
              kTSMapSettingKeyCount);

}  // namespace

const std::array<TSMapSettingKey, kTSMapSettingKeyCount>& allTSMapSettingKeys() {
  // Built once, on the first call, by casting each index from 0 to 33 to its key.
  static const auto keys = [] {
    std::array<TSMapSettingKey, kTSMapSettingKeyCount> all{};
    for (std::size_t index = 0; index < all.size(); ++index) {
      all[index] = static_cast<TSMapSettingKey>(index);
    }
    return all;
  }();
  return keys;
}

std::string_view tsMapSettingKeyName(TSMapSettingKey key) {
  const auto index = static_cast<std::size_t>(key);
  // An index beyond the table, which a value cast from outside the enum can give, yields an empty
  // view instead of a read past the array.
  return index < kNames.size() ? kNames[index] : std::string_view();
}
