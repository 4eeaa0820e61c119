// The engine's records made from the kit's values, and the kit's values made from the
// engine's records.

#include <algorithm>
#include <cmath>
#include <limits>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/Bundle.h"
#include "platform/ui/Device.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"

namespace {

// Turns a radius in kilometres into an angle in boundingBoxForCoordinate.
constexpr double kEarthRadiusKilometres = 6378.137;
// Categories 0 to 9 are expanded into their subcategories, and larger ones are sent as they are.
constexpr long kLargestMainCategory = 9;

// A Mercator coordinate as a whole box edge; out-of-range values saturate.
int32_t boxEdge(double value) {
  // NaN gives 0 and other values saturate, so 3e9 becomes INT32_MAX.
  if (std::isnan(value)) {
    return 0;
  }
  return static_cast<int32_t>(
      std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// A colour component as one byte; values outside 0 to 1 are held at the ends.
uint32_t componentByte(double component) {
  // The negated test also sends NaN to 0. The result is truncated, so 0.5 gives 127 and 1.5 is
  // held at 255.
  if (!(component > 0.0)) {
    return 0;
  }
  return static_cast<uint32_t>(std::min(component, 1.0) * 255.0);
}

// The engine writes longitude then latitude, and the Location is built latitude first.
platform::Location gpsOfMercator(double x, double y) {
  // Untouched by an engine that is not running, so they must start defined.
  double longitude = 0.0;
  double latitude = 0.0;
  VX_MercatorToGPS(x, y, &longitude, &latitude);
  return {latitude, longitude};
}

// Same rule as the identification helper: a present but empty value under key wins over
// fallbackKey.
std::string bundleText(const char* key, const char* fallbackKey) {
  const platform::Bundle& bundle = platform::Bundle::main();
  if (auto text = bundle.infoString(key)) {
    return *text;
  }
  return bundle.infoString(fallbackKey).value_or(std::string());
}

}  // namespace

// The deploy identifier is computed once and used as both deviceId and app.id. "maker" comes from
// the platform model name, while "model" is the text from the machine table.
VXFcdInitParams TSUtils::FCDParamsforBuild() {
  const platform::Device& device = platform::Device::current();
  const std::string identifier = uniqueDeployIdentifier();
  VXFcdInitParams parameters;
  parameters.pathSuffix = "";
  parameters.language = localeCode();
  parameters.cachePath = platform::AppFolders::standard().caches().string();
  parameters.serverUrl = "http://" + TSServiceHosts::current().fcdHost + "/tor";
  parameters.deviceId = identifier;
  parameters.app.id = identifier;
  parameters.app.name = bundleText("DisplayName", "Name");
  parameters.app.version = bundleText("Version", "Build");
  parameters.device.osName = device.systemName();
  parameters.device.osVersion = device.systemVersion();
  parameters.device.maker = device.model();
  parameters.device.model = deviceModelString();
  parameters.device.orientation = fcdDeviceOrientation();
  return parameters;
}

VXConnectionProxy TSUtils::vxConnectionProxyForTSProxySettings(const TSProxySettings& settings) {
  // Starting from kitDefaultProxy keeps any field not set below at its default. The port is
  // clamped only when the long lies outside int range. A missing user or password becomes an empty
  // string.
  VXConnectionProxy proxy = kitDefaultProxy();
  proxy.kind = static_cast<int>(settings.type());
  proxy.host = settings.ip();
  proxy.mask = settings.mask();
  proxy.port = static_cast<int>(std::clamp<long>(settings.port(), INT32_MIN, INT32_MAX));
  proxy.authenticate = settings.useAutenthication();
  proxy.user = settings.user().value_or(std::string());
  proxy.password = settings.password().value_or(std::string());
  return proxy;
}

// Search types 0, 1 and 2 become 1, 2 and 3. Modes 0 and 2 become 2, and mode 1 stays 1. Only sort
// types 0 and 1 are copied. Other values leave the record's defaults. The radius is capped at
// INT32_MAX.
VXNearbySearchParam TSUtils::vxNearbyStruct(const TSNearbySearchSettings& settings) {
  VXNearbySearchParam request;
  request.longitude = static_cast<float>(settings.coordinate().longitude);
  request.latitude = static_cast<float>(settings.coordinate().latitude);
  request.radius = static_cast<int32_t>(std::min<uint32_t>(settings.radius(), INT32_MAX));
  request.searchTerm = settings.searchTerm();
  switch (settings.searchType()) {
    case 0:
      request.searchType = 1;
      break;
    case 1:
      request.searchType = 2;
      break;
    case 2:
      request.searchType = 3;
      break;
    default:
      break;
  }
  switch (settings.searchMode()) {
    case 0:
    case 2:
      request.searchMode = 2;
      break;
    case 1:
      request.searchMode = 1;
      break;
    default:
      break;
  }
  if (settings.searchResultSortType() == 0 || settings.searchResultSortType() == 1) {
    request.sortType = settings.searchResultSortType();
  }
  // A category above 9 is inserted when it fits in 32 bits. One from 0 to 9 adds its subcategories
  // when TSMapUtils has any. Negative values are dropped.
  for (const long category : settings.searchCategories()) {
    if (category > kLargestMainCategory &&
        category <= static_cast<long>(std::numeric_limits<uint32_t>::max())) {
      request.categories.insert(static_cast<uint32_t>(category));
    } else if (category >= 0 && category <= kLargestMainCategory) {
      if (const auto subcategories = TSMapUtils::subcategoriesForCategory(category)) {
        for (const int subcategory : *subcategories) {
          request.categories.insert(static_cast<uint32_t>(subcategory));
        }
      }
    }
  }
  return request;
}

VXOneLineSearchParam TSUtils::vxOnelineSearchParam(const TSOneLineSearchSettings& settings,
                                                   long mapDetailLevel) {
  VXOneLineSearchParam request;
  request.packageCode = settings.countryCode();
  request.searchTerm = settings.searchTerm();
  // Mode 1 stays 1, and modes 0 and 2 give 2. Any other mode also falls through to 1.
  if (settings.searchMode() == 1) {
    request.searchMode = 1;
  } else {
    request.searchMode = settings.searchMode() == 0 || settings.searchMode() == 2 ? 2 : 1;
  }
  request.latitude = static_cast<float>(settings.coordinate().latitude);
  request.longitude = static_cast<float>(settings.coordinate().longitude);
  // Detail level 2 forces geocoder 4 whatever the settings say. Otherwise geocoder type 2 gives 2,
  // and anything else gives 1.
  if (mapDetailLevel == 2) {
    request.geocoder = 4;
  } else {
    request.geocoder = settings.geocoderType() == 2 ? 2 : 1;
  }
  return request;
}

VXCrossingDescriptor TSUtils::vxCrossingDescriptorFrom(const TSCrossingDescriptor& descriptor) {
  VXCrossingDescriptor record;
  // Only the crossing type needs converting. The other fields copy across directly, as in
  // tsCrossingDescriptorFrom.
  record.crossingType = vxCrossingTypeFromTSCrossingType(descriptor.crossingType());
  record.routeAngle = descriptor.routeAngle();
  record.turnToRight = descriptor.turnToRight();
  record.directionUK = descriptor.directionUK();
  record.allowedRoutesAngles = descriptor.allowedRoutesAngles();
  record.forbiddenRoutesAngles = descriptor.forbiddenRoutesAngles();
  return record;
}

std::shared_ptr<TSCrossingDescriptor> TSUtils::tsCrossingDescriptorFrom(
    const VXCrossingDescriptor& descriptor) {
  auto result = std::make_shared<TSCrossingDescriptor>();
  result->setCrossingType(
      static_cast<int>(tsCrossingTypeFromVXCrossingType(descriptor.crossingType)));
  result->setRouteAngle(descriptor.routeAngle);
  result->setTurnToRight(descriptor.turnToRight);
  result->setDirectionUK(descriptor.directionUK);
  result->setAllowedRoutesAngles(descriptor.allowedRoutesAngles);
  result->setForbiddenRoutesAngles(descriptor.forbiddenRoutesAngles);
  return result;
}

std::vector<VXZoomLevelsForSpeed> TSUtils::vxZoomLevelsForSpeedFrom(
    const std::vector<std::shared_ptr<TSZoomLevelConfiguration>>& configurations) {
  std::vector<VXZoomLevelsForSpeed> records;
  // Null entries are skipped, so the result can be shorter than the input. Order is kept.
  for (const auto& configuration : configurations) {
    if (configuration != nullptr) {
      records.push_back({configuration->minimumSpeed(), configuration->maximumSpeed(),
                         configuration->zoomLevel()});
    }
  }
  return records;
}

VXBoundingBox TSUtils::vxBoundingBoxForBoundingBox(const TSBoundingBox& box) {
  // Untouched by an engine that is not running, so they must start defined.
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
  // Both corners are converted and then ordered by min and max, so the record has min no greater
  // than max whichever corner lay higher in Mercator terms.
  VX_GPSToMercator(box.topLeftCoordinate().longitude, box.topLeftCoordinate().latitude, &x1, &y1);
  VX_GPSToMercator(box.bottomRightCoordinate().longitude, box.bottomRightCoordinate().latitude, &x2,
                   &y2);
  return {boxEdge(std::min(x1, x2)), boxEdge(std::min(y1, y2)), boxEdge(std::max(x1, x2)),
          boxEdge(std::max(y1, y2))};
}

std::shared_ptr<TSBoundingBox> TSUtils::tsBoundingBoxForBoundingBox(const VXBoundingBox& box) {
  // The min corner goes in as the top-left and the max corner as the bottom-right.
  return TSBoundingBox::boundingBoxWithTopLeftCoordinate(gpsOfMercator(box.minX, box.minY),
                                                         gpsOfMercator(box.maxX, box.maxY));
}

std::shared_ptr<TSBoundingBox> TSUtils::boundingBoxWithLocation(const platform::Location& location,
                                                                platform::Size size,
                                                                float zoomLevel) {
  // NaN and negative lengths become 0, and lengths past INT32_MAX saturate.
  const auto pixels = [](double length) {
    return static_cast<int>(
        std::clamp(std::isnan(length) ? 0.0 : length, 0.0, static_cast<double>(INT32_MAX)));
  };
  VXBoundingBox box;
  VX_GetBoundingBoxByZoom(location.longitude, location.latitude, pixels(size.width),
                          pixels(size.height), zoomLevel, &box);
  return tsBoundingBoxForBoundingBox(box);
}

std::shared_ptr<TSBoundingBox> TSUtils::boundingBoxForCoordinate(
    const platform::Location& coordinate, int radiusKilometres) {
  // An example: 10 km gives an angle of 0.001568 rad, so latitudeDelta is about 0.0898°. At
  // latitude 60° the cosine is 0.5, so longitudeDelta is about 0.1797°. Near ±90° the cosine nears
  // zero and longitudeDelta grows without bound.
  const float angle =
      static_cast<float>(radiusKilometres) / static_cast<float>(kEarthRadiusKilometres);
  const float latitudeDelta = angle * 180.0f / static_cast<float>(M_PI);
  const float longitudeDelta =
      (angle / static_cast<float>(std::cos(coordinate.latitude * M_PI / 180.0))) * 180.0f /
      static_cast<float>(M_PI);
  return TSBoundingBox::boundingBoxWithTopLeftCoordinate(
      {coordinate.latitude + latitudeDelta, coordinate.longitude - longitudeDelta},
      {coordinate.latitude - latitudeDelta, coordinate.longitude + longitudeDelta});
}

VXAnimationInfo TSUtils::animationInfo(const TSAnimationSettings& settings) {
  // Negative durations become 0 before the unsigned cast.
  return {settings.animationType(), settings.animationEasingType(),
          static_cast<uint32_t>(std::max(settings.duration(), 0))};
}

VXCCPAnimationInfo TSUtils::currentPositionAnimationInfo(
    const TSCurrentPositionAnimationSettings& settings) {
  VXCCPAnimationInfo info;
  info.animationType = settings.animationType();
  info.animationEasingType = settings.animationEasingType();
  info.duration = static_cast<uint32_t>(std::max(settings.duration(), 0));
  // Unpacks RGBAFromColor's layout with red in the low byte and alpha in the high byte. Each byte
  // is divided by 255, so 127 becomes about 0.498.
  const uint32_t rgba = RGBAFromColor(settings.color());
  info.color = {static_cast<float>(rgba & 0xff) / 255.0f,
                static_cast<float>((rgba >> 8) & 0xff) / 255.0f,
                static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
                static_cast<float>((rgba >> 24) & 0xff) / 255.0f};
  info.continuous = settings.isContinuous();
  info.span = settings.span();
  info.fadeOutTime = static_cast<uint32_t>(std::max(settings.fadeOutTime(), 0));
  return info;
}

uint32_t TSUtils::RGBAFromColor(const platform::Color& color) {
  // Opaque red (1, 0, 0, 1) packs to 0xFF0000FF.
  return componentByte(color.red) | componentByte(color.green) << 8 |
         componentByte(color.blue) << 16 | componentByte(color.alpha) << 24;
}

VXViaPoint TSUtils::vxViaPoint(const TSViaPoint& viaPoint) {
  VXViaPoint record;
  record.identifier = viaPoint.identifier();
  record.longitude = static_cast<float>(viaPoint.coordinate().longitude);
  record.latitude = static_cast<float>(viaPoint.coordinate().latitude);
  // Every via point gets value1 and value2 of 0 and flag true, whatever the input.
  record.value1 = 0;
  record.value2 = 0;
  record.flag = true;
  return record;
}

std::vector<VXViaPoint> TSUtils::vxViaPointList(
    const std::vector<std::shared_ptr<TSViaPoint>>& viaPoints) {
  std::vector<VXViaPoint> records;
  for (const auto& viaPoint : viaPoints) {
    // A null entry is logged and skipped, so the records can be fewer than the input.
    if (viaPoint == nullptr) {
      tsLog(TSLogLevelDebug, "Invalid viapoint - Viapoints should be TSViaPoint objects");
      continue;
    }
    records.push_back(vxViaPoint(*viaPoint));
    tsLog(TSLogLevelDebug, "via point added with ID = %d, latitude = %f, longitude = %f",
          viaPoint->identifier(), viaPoint->coordinate().latitude,
          viaPoint->coordinate().longitude);
  }
  return records;
}

std::shared_ptr<TSViaPointState> TSUtils::tSViaPointState(const VXViaPointInfo& info) {
  auto state = std::make_shared<TSViaPointState>();
  state->setIdentifier(info.id);
  state->setDistance(info.distanceTo);
  state->setEstimatedTime(info.timeTo);
  return state;
}

std::vector<std::shared_ptr<TSViaPointState>> TSUtils::viaPointList(
    const std::vector<VXViaPointInfo>& infos) {
  std::vector<std::shared_ptr<TSViaPointState>> states;
  // One state per info, in the same order.
  states.reserve(infos.size());
  for (const VXViaPointInfo& info : infos) {
    states.push_back(tSViaPointState(info));
  }
  return states;
}

std::shared_ptr<TSTrafficIncident> TSUtils::trafficIncidentWithVXTrafficIncidentInfo(
    const VXTrafficIncidentInfo& info) {
  auto incident = TSTrafficIncident::trafficIncident();
  incident->setType(tsIncidentTypeFrom(info.type));
  incident->setBlocker(info.blocker);
  incident->setSeverity(info.severity);
  // Only when both coordinates are exactly 0 is the location derived from Mercator x and y. An
  // incident truly at 0,0 takes that path too.
  if (info.latitude == 0.0 && info.longitude == 0.0) {
    incident->setLocation(gpsOfMercator(info.x, info.y));
  } else {
    incident->setLocation({info.latitude, info.longitude});
  }
  incident->setInfo(info.infoText);
  incident->setDelay(info.delay);
  incident->setSpan(info.span);
  incident->setRoadName(info.roadName);
  return incident;
}

std::shared_ptr<TSRouteTrafficUpdate> TSUtils::trafficUpdateDataWithVXTrafficUpdateData(
    const VXTrafficUpdateData& data) {
  auto update = TSRouteTrafficUpdate::routeTrafficUpdate();
  // A field-by-field copy with no conversion.
  update->setType(data.type);
  update->setOldDurationOfCurrentRoute(data.oldDurationOfCurrentRoute);
  update->setNewDurationOfCurrentRoute(data.newDurationOfCurrentRoute);
  update->setDurationOfNewRoute(data.durationOfNewRoute);
  return update;
}
