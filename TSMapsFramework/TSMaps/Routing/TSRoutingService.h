#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteAdvice.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncident.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPoint.h"
#include "platform/location/Location.h"
#include "platform/ui/toolkit/Image.h"

class TSAdvisorSettings;
class TSMapView;
class TSNavigationDelegate;
class TSNavigationSettings;
class TSNavigationStatusUpdater;
class TSRouteSettings;
class TSRoutingDelegate;
class TSTrafficIncidentUpdateInfo;
class TSVisualAdviceConfiguration;

// The kit's single entry to routing and navigation. One shared instance, made on first use:
// creation registers the engine's route-complete, all-routes-completed and hanging online
// computation reports. Requests run on the caller's thread and return at once; finished,
// failed and all-routes reports reach the routing delegate on the main queue, the
// server-like answer and the hanging question on the engine's thread. No lock of the
// service is held while a delegate runs.
class TSRoutingService : public std::enable_shared_from_this<TSRoutingService> {
 public:
  // Bits of the route output asked from the engine.
  static constexpr int kRouteOutputRoute = 1;
  static constexpr int kRouteOutputAdvice = 2;
  static constexpr int kRouteOutputCountryCodes = 8;
  static constexpr int kRouteOutputExtendedPoints = 16;
  // The kit's error codes the service reports by itself.
  static constexpr int32_t kErrorNoRouteRequested = 28;
  static constexpr int32_t kErrorInvalidViaPoint = 684;

  static std::shared_ptr<TSRoutingService> sharedInstance();
  // Lets the shared instance go; the next sharedInstance() makes a new one.
  static void releaseSharedInstanceForTesting();

  ~TSRoutingService();
  TSRoutingService(const TSRoutingService&) = delete;
  TSRoutingService& operator=(const TSRoutingService&) = delete;

  // Not owned: held weakly, and a delegate gone before a call gets none.
  std::shared_ptr<TSRoutingDelegate> routingDelegate() const;
  void setRoutingDelegate(std::weak_ptr<TSRoutingDelegate> delegate);
  std::shared_ptr<TSNavigationDelegate> navigationDelegate() const;
  void setNavigationDelegate(std::weak_ptr<TSNavigationDelegate> delegate);

  // The map view that shows the routes; without one no route is drawn. The view manager
  // holds it for the views to read. Main thread.
  std::shared_ptr<TSMapView> mapView() const;
  void setMapView(std::weak_ptr<TSMapView> mapView);

  std::shared_ptr<TSAdvisorSettings> advisorConfigurationSettings() const;
  std::vector<std::shared_ptr<TSVisualAdviceConfiguration>> visualAdviceConfigurations() const;
  // Present while navigating.
  std::shared_ptr<TSNavigationStatusUpdater> navigationStatusUpdater() const;

  // Whether the last route request asked for extended route points.
  bool requestElevationData() const { return requestElevationData_; }

  // The engine's current route.
  uint32_t mainRouteId() const;
  void setMainRouteId(uint32_t routeId);

  // ---- Route requests.
  void calculateRoute(const TSRouteSettings& settings);
  // A request in the route server's URL form, answered on the device.
  void calculateRouteWithRequest(const std::string& request);

  // ---- Route requests along tracks.
  // A route along the locations, in order.
  void calculateRouteWithSettings(const TSRouteSettings& settings,
                                  const std::vector<platform::Location>& customLocations);
  // The output bits of a track request: the route with advice when advice is asked, else
  // the route alone when it is drawn; plus country codes and extended points when asked.
  static int routeOutputForSettings(const TSRouteSettings& settings);

  // ---- Engine reports, handed on to the delegates.
  void notifyRouteCalculationFinished(int routeId, int distance, int estimatedTime,
                                      bool corridorDownloaded, bool afterRerouting);
  void notifyRouteCalculationFail(int status);
  void notifyAllRoutesCalculated();
  // Asks the delegate, on the calling thread, whether the engine keeps waiting.
  void notifyRouteComputationHanging(int hangingTime);

  // ---- Route queries, via points, road blocks and the route cache.
  void clearCurrentRoutes();
  // Clears the alternatives only; the main route stays.
  void clearRouteAlternatives();
  // The duration is not used.
  void zoomToRouteWithInsets(const platform::EdgeInsets& insets, double duration);
  std::vector<platform::Location> routeCoordinatesForRouteWithId(int32_t routeId);
  std::vector<std::string> routeCountriesForRouteWithId(int32_t routeId);
  // The current route's advice in route order, distances in the format's units. Throws the
  // advisor-language exception without advisor settings.
  std::vector<std::shared_ptr<TSRouteAdvice>> routeAdviceListWithDistanceFormat(
      long distanceFormat);
  // The picture of the advice's crossing in the colours, written to the advice's file name
  // in the documents folder; none without a crossing or when nothing was drawn.
  std::shared_ptr<const platform::Image> visualAdviceImageForRouteAdvice(
      const TSRouteAdvice& advice, const TSVisualAdviceConfiguration& colors);
  void addViaPoint(const TSViaPoint& viaPoint, int afterViaPointWithID);
  void removeViaPoint(int viaPointID);
  void blockRoads(double distance);
  void unBlockAllRoads();
  // True when the engine cached the route.
  bool saveRouteToCache(uint32_t routeId);
  void removeRouteFromCache(uint32_t routeId);
  void clearAllRoutesFromCache();
  void loadRouteFromCache(uint32_t routeId);
  // The engine's answer.
  int changeRouteRendering(uint32_t routeId, bool isPedestrian);
  void startRouteFromGPXFile(const std::string& path);

  // ---- Traffic on a route.
  std::vector<std::shared_ptr<TSTrafficIncident>> trafficIncidentsOnRouteWithID(uint32_t routeId);
  std::vector<std::shared_ptr<TSTrafficIncidentUpdateInfo>> updateTrafficIncidentsOnRouteWithID(
      uint32_t routeId);
  void blockIncidentWithId(int32_t incidentId);
  void unblockIncidentWithId(int32_t incidentId);
  void rerouteWithTrafficInfo();

 private:
  TSRoutingService();

  void sendRouteFailure(int32_t errorCode);
  void sendServerLikeAnswer();

  static void routeCompleteReport(int status, int routeId, int distance, int time,
                                  int corridorFlag);
  static void allRoutesCompletedReport();
  static void routeComputationHangingReport(int hangingTime);
  static void serverLikeComputationCompleteReport(const char* answer, int requestNumber);

  // Guards the delegates and the navigation members below, never held while a delegate runs.
  mutable std::mutex memberMutex_;
  std::weak_ptr<TSRoutingDelegate> routingDelegate_;
  std::weak_ptr<TSNavigationDelegate> navigationDelegate_;
  std::shared_ptr<TSAdvisorSettings> advisorConfigurationSettings_;
  std::vector<std::shared_ptr<TSVisualAdviceConfiguration>> visualAdviceConfigurations_;
  std::shared_ptr<TSNavigationStatusUpdater> navigationStatusUpdater_;

  // Serialises the via point, road block and visual advice operations.
  std::recursive_mutex objectLock_;

  std::atomic<bool> requestElevationData_{false};

  // Set from every route-complete report: whether its status was a success.
  static inline std::atomic<bool> lastRouteSucceeded_{false};
  // Set by the rerouting report, cleared when navigation starts and after a final
  // route-complete report; each finished route carries it.
  static inline std::atomic<bool> afterRerouting_{false};

  // ---- Navigation control: declarations follow.
  // Turn-by-turn navigation along the engine's current route, or free drive when the last
  // route computation failed, and the advisor's language, voice files and picture colours.
  // Main thread; the rerouting report reaches the navigation delegate on the main queue, the
  // trip-started report on the engine's thread.
 public:
  // Absent settings stand for default ones. Always true.
  bool startNavigationWithSettings(const std::shared_ptr<TSNavigationSettings>& settings);
  // Applies what can change while navigating.
  void changeNavigationSettings(const std::shared_ptr<TSNavigationSettings>& settings);
  void stopNavigation();
  // The advisor announces the current speed limit now, when a navigation delegate is set.
  void giveNowSpeedLimitAudioInfo();
  // Problems of the settings are logged and never stop the configuration.
  void setAdvisorConfigurationSettings(std::shared_ptr<TSAdvisorSettings> settings);
  // Null entries are skipped.
  void setVisualAdviceConfigurations(
      std::vector<std::shared_ptr<TSVisualAdviceConfiguration>> configurations);
  void notifyReroutingStarted();
  void notifyFCDIDWasComputed(const std::string& tripID);

 private:
  void applySpeedWarningThresholds(const TSNavigationSettings& settings);
  // With zoom levels, automatic zoom over them; without, the default zoom fixed. A present
  // list without an entry switches automatic zoom on at start and off when changing.
  void applyZoomLevels(const TSNavigationSettings& settings, bool starting);
  // Switches floating-car data when the setting differs from the remembered state.
  static void applyFcdSetting(const TSNavigationSettings& settings);
  float defaultNavigationZoomLevel() const;

  static void reroutingReport();
  static void fcdTripStartedReport(const std::string& tripID);

  // Floating-car data is switched on when the kit starts.
  static inline std::atomic<bool> fcdEnabled_{true};
};
