// What suits the device: qualities, cache sizes, search mode and zoom, and the files and
// folders that follow from the kit's settings.

#include <array>
#include <initializer_list>

#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"

namespace {

// Device types named in the recommendations.
constexpr int kIPhone3GS = 2;
// These values are indices into kModelTypes in the identification source, and must stay in step
// with that list's order. Unknown devices have type 25 and match none of them.
constexpr int kIPhone4 = 3;
constexpr int kIPhone4S = 4;
constexpr int kIPhone6Plus = 9;
constexpr int kIPad = 10;
constexpr int kIPad2 = 11;
constexpr int kIPadMini = 12;
constexpr int kIPadAir2 = 18;
constexpr int kIPod3G = 21;
constexpr int kIPod4G = 22;
constexpr int kIPod5G = 23;

// A linear search of a short list. An empty list gives false.
bool isOneOf(int type, std::initializer_list<int> types) {
  for (const int candidate : types) {
    if (type == candidate) {
      return true;
    }
  }
  return false;
}

// The column of a cache level (1 to 3); any other level takes the last.
template <typename T>
T byCacheLevel(int level, const std::array<T, 4>& sizes) {
  // Level 2 reads sizes[1]. Level 0, level 7 or a negative level reads sizes[3]. In some tables
  // the fallback column differs from level 3's.
  return level >= 1 && level <= 3 ? sizes[static_cast<std::size_t>(level) - 1] : sizes[3];
}

}  // namespace

// Listed older types get quality 1 or 2. Every other type, including unknown (25), gets 3.
int TSUtils::recommendedMapViewQuality() {
  const int type = deviceModelType();
  if (isOneOf(type, {kIPhone3GS, kIPad, kIPod4G})) {
    return 1;
  }
  if (isOneOf(type, {kIPhone4, kIPad2, kIPadMini, kIPod5G})) {
    return 2;
  }
  return 3;
}

// The same device groups as recommendedMapViewQuality, but with the numbers reversed: 3, then 2,
// then 1.
int TSUtils::recommendedRouteQuality() {
  const int type = deviceModelType();
  if (isOneOf(type, {kIPhone3GS, kIPad, kIPod4G})) {
    return 3;
  }
  if (isOneOf(type, {kIPhone4, kIPad2, kIPadMini, kIPod5G})) {
    return 2;
  }
  return 1;
}

int TSUtils::recommendedGPSTuningParameter() {
  // Uses the same type set as recommandedOnboardNBSearch, so the result is 0 exactly when onboard
  // search is recommended.
  return isOneOf(deviceModelType(), {kIPhone3GS, kIPad, kIPod3G}) ? 0 : 1;
}

bool TSUtils::recommandedOnboardNBSearch() {
  return isOneOf(deviceModelType(), {kIPhone3GS, kIPad, kIPod3G});
}

// Unknown devices get level 1, which makes byCacheLevel pick the first column, for example
// 67108864 for roads.
int TSUtils::recommandedCacheLevelForDevice() {
  const int type = deviceModelType();
  if (isOneOf(type, {kIPhone3GS, kIPad})) {
    return 3;
  }
  if (isOneOf(type, {kIPhone4, kIPhone4S, kIPad2, kIPadMini, kIPod4G})) {
    return 2;
  }
  return 1;
}

// Only route mode 3 depends on the device. Types 9 to 18 inclusive keep 17.5, and the rest,
// including unknown (25), get 17.1.
float TSUtils::defaultNavigationZoomLevelForRouteMode(long routeMode) {
  constexpr long kPedestrian = 3;
  if (routeMode != kPedestrian) {
    return 17.5f;
  }
  const int type = deviceModelType();
  return type >= kIPhone6Plus && type <= kIPadAir2 ? 17.5f : 17.1f;
}

uint32_t TSUtils::roadCacheSizeForDetailLevel(int level) {
  return byCacheLevel<uint32_t>(level, {67108864, 50331648, 16777216, 12582912});
}

uint32_t TSUtils::shapesCacheSizeForDetailLevel(int level) {
  return byCacheLevel<uint32_t>(level, {33554432, 25165824, 16777216, 16777216});
}

// The level is ignored, and every level gets the same size.
uint32_t TSUtils::poiCacheSizeForDetailLevel(int) {
  return 4194304;
}

uint32_t TSUtils::worldTexturesCacheSizeForDetailLevel(int level) {
  return byCacheLevel<uint32_t>(level, {32, 24, 16, 16});
}

uint32_t TSUtils::worldTexturesSizeForDetailLevel(int level) {
  // Level 3 gives 4, while any level outside 1 to 3 gives 7.
  return byCacheLevel<uint32_t>(level, {7, 7, 4, 7});
}

uint64_t TSUtils::tileCacheSizeForDetailLevel(int level) {
  return byCacheLevel<uint64_t>(level, {209715200, 157286400, 104857600, 104857600});
}

// Detail level 2 picks the first file name, and every other level picks the second.
std::string TSUtils::routingConfigFileName(long mapDetailLevel) {
  return mapDetailLevel == 2 ? "TomTom.txt" : "OSM.txt";
}

std::string TSUtils::mapDetailLevelStringForDetailLevel(long mapDetailLevel) {
  switch (mapDetailLevel) {
    case 1:
      return "light/";
    case 2:
      return "tomtom/";
    default:
      return "full/";
  }
}

// Mode 0 uses the two-argument lookup with "Pedestrian" and "AdvisorConfigs". Other modes look up
// "AdvisorConfigs" alone. A missing bundle or a failed lookup gives nullopt.
std::optional<std::string> TSUtils::advicePlacesConfigFileForTransportMode(long transportMode) {
  constexpr long kPedestrianMode = 0;
  const auto bundle = openKitResourceBundle();
  if (!bundle) {
    return std::nullopt;
  }
  const auto folder = transportMode == kPedestrianMode
                          ? bundle->pathForResource("Pedestrian", "AdvisorConfigs")
                          : bundle->pathForResource("AdvisorConfigs");
  if (!folder) {
    return std::nullopt;
  }
  return folder->string();
}

// Swaps 1 and 3 and keeps 2. Any other quality maps to 2.
int TSUtils::getVXStyleDetailLevelForTSMapViewQuality(int quality) {
  switch (quality) {
    case 1:
      return 3;
    case 2:
      return 2;
    case 3:
      return 1;
    default:
      return 2;
  }
}
