#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/geometry/TSBoundingBox.h"
#include "TSMapsFramework/TSMaps/Common/route/TSCrossingDescriptor.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteTrafficUpdate.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncident.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPoint.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPointState.h"
#include "TSMapsFramework/TSMaps/Common/route/TSZoomLevelConfiguration.h"
#include "TSMapsFramework/TSMaps/Common/search/TSNearbySearchSettings.h"
#include "TSMapsFramework/TSMaps/Common/search/TSOneLineSearchSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSCurrentPositionAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSProxySettings.h"
#include "platform/location/Location.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"
#include "shared/vxcc/base/http/VXConnectionProxy.h"
#include "shared/vxcc/items/animation/VXAnimationInfo.h"
#include "shared/vxcc/items/animation/VXCCPAnimationInfo.h"
#include "shared/vxcc/overlays/places/VXTrafficIncidentInfo.h"
#include "shared/vxcc/positioning/records/VXTrafficUpdateData.h"
#include "shared/vxcc/render/camera/VXBoundingBox.h"
#include "shared/vxcc/render/camera/VXZoomLevelsForSpeed.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"
#include "shared/vxcc/router/vocabulary/VXViaPointInfo.h"
#include "shared/vxcc/search/VXNearbySearchParam.h"
#include "shared/vxcc/search/VXOneLineSearchParam.h"
#include "shared/vxcc/state/VXInitParameters.h"

class TSMapsInitSettings;

// The kit's device and request utilities: the device model and what is recommended for
// it, the identification sent to servers, the engine's records made from the kit's
// values and back, and the kit's enumerations in the engine's numbers. Stateless but
// for the device model, which is read once per process. Safe from any thread.
class TSUtils {
 public:
  // ---- Identification.
  // The model of the machine identifier ("iPhone4S" for "iPhone4,1"); "unknown" for an
  // identifier not in the table.
  static std::string deviceModelString();
  // 0 "iPhone2G" to 24 "iPhoneSimulator"; 25 for any other model.
  static int deviceModelType();
  // Forgets the device model read, so the next call reads the machine again.
  static void resetDeviceModelForTesting();
  // "<app name> <app version> (<model>; <system name> <system version>; <locale>)". The
  // settings are not read.
  static std::string userAgentStringForSettings(
      const std::shared_ptr<const TSMapsInitSettings>& settings);
  // "osName", "osVer", "appName", "appVer" and "uid".
  static std::map<std::string, std::string> vxRequestParameters();
  // "?osName=%s&osVer=%s&appName=%s&appVer=%s&uid=%s" of vxRequestParameters.
  static std::string urlParameters();
  // The vendor identifier; without one, the MD5 of the "en0" address (empty when it
  // cannot be read) followed by the bundle identifier. Computed on every call.
  static std::string uniqueDeployIdentifier();
  // The link-level address of "en0" as "%02X:%02X:%02X:%02X:%02X:%02X"; none (after an
  // error line on standard output) when it cannot be read.
  static std::optional<std::string> macaddress();
  // The first preferred language when the kit speaks it, else "en".
  static std::string localeCode();
  static int majorSystemVersion();
  static bool isAppInBackground();
  static bool locationManagerSupportsActivityType();
  // 0 below scale 1.1, 3 around 2, 4 otherwise.
  static int displayDensity();
  static int fcdDeviceOrientation();
  static void showActivityIndicator();
  static void hideActivityIndicator();

  // ---- Recommendations for the device.
  static int recommendedMapViewQuality();
  static int recommendedRouteQuality();
  static int recommendedGPSTuningParameter();
  static bool recommandedOnboardNBSearch();
  static int recommandedCacheLevelForDevice();
  static float defaultNavigationZoomLevelForRouteMode(long routeMode);
  static uint32_t roadCacheSizeForDetailLevel(int level);
  static uint32_t shapesCacheSizeForDetailLevel(int level);
  static uint32_t poiCacheSizeForDetailLevel(int level);
  static uint32_t worldTexturesCacheSizeForDetailLevel(int level);
  static uint32_t worldTexturesSizeForDetailLevel(int level);
  static uint64_t tileCacheSizeForDetailLevel(int level);
  static std::string routingConfigFileName(long mapDetailLevel);
  static std::string mapDetailLevelStringForDetailLevel(long mapDetailLevel);
  // The bundle's "AdvisorConfigs", its "Pedestrian" folder for transport mode 0; none
  // when the bundle has no such folder.
  static std::optional<std::string> advicePlacesConfigFileForTransportMode(long transportMode);
  static int getVXStyleDetailLevelForTSMapViewQuality(int quality);

  // ---- Records for the engine and back.
  static VXFcdInitParams FCDParamsforBuild();
  // The settings as a proxy record, left switched off for the caller to switch on.
  static VXConnectionProxy vxConnectionProxyForTSProxySettings(const TSProxySettings& settings);
  static VXNearbySearchParam vxNearbyStruct(const TSNearbySearchSettings& settings);
  static VXOneLineSearchParam vxOnelineSearchParam(const TSOneLineSearchSettings& settings,
                                                   long mapDetailLevel);
  static VXCrossingDescriptor vxCrossingDescriptorFrom(const TSCrossingDescriptor& descriptor);
  static std::shared_ptr<TSCrossingDescriptor> tsCrossingDescriptorFrom(
      const VXCrossingDescriptor& descriptor);
  // One record per configuration; empty entries are skipped.
  static std::vector<VXZoomLevelsForSpeed> vxZoomLevelsForSpeedFrom(
      const std::vector<std::shared_ptr<TSZoomLevelConfiguration>>& configurations);
  static VXBoundingBox vxBoundingBoxForBoundingBox(const TSBoundingBox& box);
  static std::shared_ptr<TSBoundingBox> tsBoundingBoxForBoundingBox(const VXBoundingBox& box);
  // The box a viewport of `size` pixels shows around the location at the zoom level.
  static std::shared_ptr<TSBoundingBox> boundingBoxWithLocation(const platform::Location& location,
                                                                platform::Size size,
                                                                float zoomLevel);
  // The box `radiusKilometres` around the coordinate on a sphere of 6378.137 km.
  static std::shared_ptr<TSBoundingBox> boundingBoxForCoordinate(
      const platform::Location& coordinate, int radiusKilometres);
  static VXAnimationInfo animationInfo(const TSAnimationSettings& settings);
  static VXCCPAnimationInfo currentPositionAnimationInfo(
      const TSCurrentPositionAnimationSettings& settings);
  // Red in bits 0 to 7, then green, blue and alpha; each component times 255, truncated.
  static uint32_t RGBAFromColor(const platform::Color& color);
  static VXViaPoint vxViaPoint(const TSViaPoint& viaPoint);
  // Empty entries are logged and skipped.
  static std::vector<VXViaPoint> vxViaPointList(
      const std::vector<std::shared_ptr<TSViaPoint>>& viaPoints);
  static std::shared_ptr<TSViaPointState> tSViaPointState(const VXViaPointInfo& info);
  static std::vector<std::shared_ptr<TSViaPointState>> viaPointList(
      const std::vector<VXViaPointInfo>& infos);
  static std::shared_ptr<TSTrafficIncident> trafficIncidentWithVXTrafficIncidentInfo(
      const VXTrafficIncidentInfo& info);
  static std::shared_ptr<TSRouteTrafficUpdate> trafficUpdateDataWithVXTrafficUpdateData(
      const VXTrafficUpdateData& data);

  // ---- Enumerations in the engine's numbers (engine to kit where the name says so).
  static int getVXRouteMode(long routeMode);
  static long tsRouteModeFrom(int routeMode);
  static int getVXNavigationMode(long transportMode);
  static int getVXListLevel(long listLevel);
  static int vxSearchResult(long searchResult);
  static int vxRouteSystemForTSRouteConnectionMode(long connectionMode);
  static int triangleHeadingForOrientationType(long orientationType);
  static int getVXOperationType(int operationType);
  static int vxMapLanguageOptionForTSMapLanguageOption(long option);
  static long languageForTSMapLanguageString(const std::optional<std::string>& language);
  static std::string languageStringForTSMapLanguage(long language);
  static int measurementUnitForTSDistanceFormat(long distanceFormat);
  static long wikiArticleDownloadStatus(int status);
  static long mapSearchStatus(int status);
  static int vxSearchMode(long searchMode);
  static int wikiTravelImageSize();
  static int vxWikiSearchParam(long articleSearchType);
  static int gpsAccuracyLevel(int level);
  static int vxUnitForTSDriveHullUnit(long unit);
  static bool shouldShowIncidentsForTrafficMode(long trafficMode);
  static int tracksFileTypeForGPSDataFileType(long fileType);
  static std::string tagForGPXComponent(long component);
  static long GPXComponentForTag(const std::string& tag);
  static int vxTransportModeForTSTransportMode(long transportMode);
  static int vxCrossingTypeFromTSCrossingType(long crossingType);
  static long tsCrossingTypeFromVXCrossingType(int crossingType);
  static int tsIncidentTypeFrom(int incidentBit);
  static std::string tripAdvisorSearchCategory(long poiType);
  static std::string tripAdvisorSortOrder(bool byPopularity);
  static long transportModeForRouteMode(long routeMode);
  static int routingServerErrorCode(int serverCode);
  static int routingErrorCode(int serverCode, int routeStatus);
  // The anchor point of the built-in icon of an annotation type; (0, 0) for a type
  // without one.
  static platform::Point centerOfAnnotationWithType(long annotationType);
};
