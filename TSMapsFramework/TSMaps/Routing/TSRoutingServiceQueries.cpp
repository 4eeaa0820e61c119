// Route queries, via points, road blocks and the route cache: each a thin translation to the
// engine's route functions.
#include <filesystem>

#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/TSVisualAdviceImage.h"
#include "platform/appfolders/AppFolders.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteBlockInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteCacheInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteViewInterface.h"

namespace {

// The route mode and output bits of a route along a GPX file: the route with its advice.
constexpr int kGpxRouteMode = 4;
constexpr int kGpxRouteOutput =
    TSRoutingService::kRouteOutputRoute | TSRoutingService::kRouteOutputAdvice;

// Builds a location from the two degrees with both accuracies set to 0; every other field,
// altitude included, keeps its default, so only the elevation path below sets an altitude.
platform::Location locationAt(double latitude, double longitude) {
  platform::Location location;
  location.latitude = latitude;
  location.longitude = longitude;
  location.horizontalAccuracy = 0;
  location.verticalAccuracy = 0;
  return location;
}

}  // namespace

// The engine is told to clear with argument 0; clearRouteAlternatives differs only in passing 1.
void TSRoutingService::clearCurrentRoutes() {
  VX_ClearRoutes(0);
}

void TSRoutingService::clearRouteAlternatives() {
  VX_ClearRoutes(1);
}

// The duration is unused. Each inset goes through saturatingTruncate before it reaches the engine,
// and the two leading factors are fixed at 1.0.
void TSRoutingService::zoomToRouteWithInsets(const platform::EdgeInsets& insets,
                                             double /*duration*/) {
  VX_ZoomToRoute(1.0f, 1.0f, saturatingTruncate(insets.top), saturatingTruncate(insets.bottom),
                 saturatingTruncate(insets.left), saturatingTruncate(insets.right));
}

// With requestElevationData_ set, the engine's extended points supply latitude, longitude and
// elevation as altitude, one location per point; otherwise a flat list of GPS numbers is read in
// pairs, one location per pair.
std::vector<platform::Location> TSRoutingService::routeCoordinatesForRouteWithId(int32_t routeId) {
  std::vector<platform::Location> locations;
  if (requestElevationData_) {
    std::vector<VXExtendedPointRouteInfo> points;
    VX_GetRouteByUniqueIdAsExtendedPoints(routeId, points);
    locations.reserve(points.size());
    for (const VXExtendedPointRouteInfo& point : points) {
      platform::Location location = locationAt(point.latitude, point.longitude);
      location.altitude = point.elevation;
      locations.push_back(location);
    }
    return locations;
  }
  std::vector<double> coordinates;
  VX_GetRouteByUniqueIdAsGPSPoints(routeId, coordinates);
  locations.reserve(coordinates.size() / 2);
  // Pairs are longitude first, latitude second: {13.4, 52.5, 13.5, 52.6} gives (52.5, 13.4) and
  // (52.6, 13.5). The index + 1 bound drops a trailing odd number instead of reading past the end.
  for (size_t index = 0; index + 1 < coordinates.size(); index += 2) {
    locations.push_back(locationAt(coordinates[index + 1], coordinates[index]));
  }
  return locations;
}

std::vector<std::string> TSRoutingService::routeCountriesForRouteWithId(int32_t routeId) {
  std::vector<std::string> countries;
  VX_GetRouteByUniqueIdAsTraversedCountries(routeId, countries);
  return countries;
}

// Throws when no advisor configuration is set. The distance format is mapped to a measurement unit
// and set in the engine before the list is read, and it is left set afterwards.
std::vector<std::shared_ptr<TSRouteAdvice>> TSRoutingService::routeAdviceListWithDistanceFormat(
    long distanceFormat) {
  if (advisorConfigurationSettings() == nullptr) {
    throw TSAPIUtils::advisorLanguageNotSetException();
  }
  VX_SetMeasurementUnit(TSUtils::measurementUnitForTSDistanceFormat(distanceFormat));
  std::vector<VXAdviceInfoExport> records;
  // The list is always that of the main route, narrowed to int; each record becomes one advice
  // object, in the engine's order.
  VX_GetAdviceList(static_cast<int>(mainRouteId()), &records);
  std::vector<std::shared_ptr<TSRouteAdvice>> advice;
  advice.reserve(records.size());
  for (const VXAdviceInfoExport& record : records) {
    advice.push_back(TSMapUtils::routeAdvice(record));
  }
  return advice;
}

std::shared_ptr<const platform::Image> TSRoutingService::visualAdviceImageForRouteAdvice(
    const TSRouteAdvice& advice, const TSVisualAdviceConfiguration& colors) {
  std::lock_guard lock(objectLock_);
  const std::string fileName = std::filesystem::path(advice.visualAdviceFile()).filename().string();
  const char* queueName = fileName == kFirstVisualAdviceFileName ? kFirstVisualAdviceQueueName
                                                                 : kSecondVisualAdviceQueueName;
  return tsRenderVisualAdviceImage(queueName, advice.crossingDescriptor(),
                                   platform::AppFolders::standard().documents() / fileName, colors);
}

// The via point is converted once, and the converted identifier and coordinates are what gets
// logged, so the log shows what the engine received; objectLock_ is held across both.
void TSRoutingService::addViaPoint(const TSViaPoint& viaPoint, int afterViaPointWithID) {
  std::lock_guard lock(objectLock_);
  const VXViaPoint engineViaPoint = TSUtils::vxViaPoint(viaPoint);
  VX_AddViaPoint(engineViaPoint, afterViaPointWithID);
  tsLog(TSLogLevelDebug,
        "add viapoint with ID %d, at location %f latitude %f longitude, after viapoint with ID %d",
        engineViaPoint.identifier, static_cast<double>(engineViaPoint.latitude),
        static_cast<double>(engineViaPoint.longitude), afterViaPointWithID);
}

void TSRoutingService::removeViaPoint(int viaPointID) {
  std::lock_guard lock(objectLock_);
  VX_RemoveViaPoint(viaPointID);
  tsLog(TSLogLevelDebug, "remove viapoint with ID %d.", viaPointID);
}

void TSRoutingService::blockRoads(double distance) {
  std::lock_guard lock(objectLock_);
  VX_BlockRoads(distance);
  tsLog(TSLogLevelDebug, "blockRoads at distance %f", distance);
}

void TSRoutingService::unBlockAllRoads() {
  std::lock_guard lock(objectLock_);
  VX_UnBlockAllRoads();
  tsLog(TSLogLevelDebug, "unBlockAllRoads");
}

// Status 0 is success; any other status returns false, with the status only in the log. A routeId
// above 2147483647 reaches the engine as a negative int, here and in the other cache calls.
bool TSRoutingService::saveRouteToCache(uint32_t routeId) {
  const int status = VX_CacheRoute(static_cast<int>(routeId));
  tsLog(TSLogLevelDebug, "saveRoute route id = %d, status = %d", static_cast<int>(routeId), status);
  return status == 0;
}

// Unlike the via point and road block calls, the cache calls take no objectLock_.
void TSRoutingService::removeRouteFromCache(uint32_t routeId) {
  VX_UnCacheRoute(static_cast<int>(routeId));
  tsLog(TSLogLevelDebug, "removeRouteFromCache route id = %d", static_cast<int>(routeId));
}

void TSRoutingService::clearAllRoutesFromCache() {
  VX_UnCacheAllRoutes();
  tsLog(TSLogLevelDebug, "clearRoutesFromCache");
}

void TSRoutingService::loadRouteFromCache(uint32_t routeId) {
  VX_LoadCachedRoute(static_cast<int>(routeId));
  tsLog(TSLogLevelDebug, "loadRouteFromCache route id = %d", static_cast<int>(routeId));
}

// Returns the engine's result unchanged; the flag is passed as 1 or 0.
int TSRoutingService::changeRouteRendering(uint32_t routeId, bool isPedestrian) {
  const int result = VX_PedestrianRouteByUniqueId(static_cast<int>(routeId), isPedestrian ? 1 : 0);
  tsLog(TSLogLevelDebug, "changeRouteRendering route id = %d isPedestrian = %d",
        static_cast<int>(routeId), isPedestrian ? 1 : 0);
  return result;
}

// The route mode and output bits are fixed, and nothing is returned to the caller.
void TSRoutingService::startRouteFromGPXFile(const std::string& path) {
  VX_SetRouteFromGpxFile(path.c_str(), kGpxRouteMode, kGpxRouteOutput);
}
