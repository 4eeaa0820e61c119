/*
 * Runs turn-by-turn navigation and the advisor setup on top of the engine.
 * startNavigationWithSettings picks route guidance or free drive from the last route-complete
 * status and replaces the navigation status updater. It then configures the view, positioner,
 * units, zoom and floating-car data, starts the engine navigating, and starts simulation or replay
 * when asked. changeNavigationSettings re-applies only what can change while navigating, and
 * stopNavigation switches the engine and view back out of navigation. The static rerouting and
 * trip-started reports come back through sharedInstance(), while fcdEnabled_ and afterRerouting_
 * are shared with the route-complete report.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSHelper.h"
#include "TSMapsFramework/TSMaps/Service/TSAltimeter.h"
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/Dispatch.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXSimulationInterface.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"

namespace {

// Values passed straight to the heading-mode setters and the current-position icon call below.
constexpr int kHeadingModeNavigation = 4;
constexpr int kHeadingModeNone = 0;
constexpr int kPositionIconPlain = 3;
constexpr int kPositionIconNavigationArrow = 12;
// Passed to VX_SetZoom whenever zoom falls back to the fixed default.
constexpr int kFixedZoomDurationMilliseconds = 500;
// Upper speed of the single default band used when no zoom levels are configured.
constexpr float kDefaultZoomMaximumSpeed = 1000.0f;

// The engine's positioners by navigation type: real, simulation, replay.
int positionerForNavigationType(TSNavigationType type) {
  switch (type) {
    case TSNavigationTypeSimulation:
      return 2;
    case TSNavigationTypePositionLogReplay:
      return 1;
    default:
      return 0;
  }
}

GLColor glColorOf(const platform::Color& color) {
  const uint32_t rgba = TSUtils::RGBAFromColor(color);
  // The packed value is split low byte first into fromBytes' four arguments: 0x11223344 gives
  // 0x44, 0x33, 0x22, 0x11.
  return GLColor::fromBytes(static_cast<int>(rgba & 0xff), static_cast<int>((rgba >> 8) & 0xff),
                            static_cast<int>((rgba >> 16) & 0xff),
                            static_cast<int>((rgba >> 24) & 0xff));
}

const char* textOrNull(const std::optional<std::string>& text) {
  return text.has_value() ? text->c_str() : "(null)";
}

std::shared_ptr<TSVectorMapView> vectorMapViewOf(const std::shared_ptr<TSMapView>& mapView) {
  return mapView != nullptr ? TSMapViewManager::vectorMapViewForMapView(*mapView) : nullptr;
}

std::shared_ptr<const TSNavigationSettings> settingsOrDefault(
    const std::shared_ptr<TSNavigationSettings>& settings) {
  // Null settings stand for the kit's default ones.
  return settings != nullptr ? settings : TSNavigationSettings::navigationSettings();
}

}  // namespace

bool TSRoutingService::startNavigationWithSettings(
    const std::shared_ptr<TSNavigationSettings>& requested) {
  const std::shared_ptr<const TSNavigationSettings> settings = settingsOrDefault(requested);
  TSPositionerService::sharedInstance()->setActivityType(
      platform::LocationManager::kActivityAutomotiveNavigation);
  // After a successful last route the rerouting report is registered. Otherwise navigation runs as
  // free drive, and no rerouting report is set here.
  if (lastRouteSucceeded_.load()) {
    VX_SetReroutingCallback(&TSRoutingService::reroutingReport);
  } else {
    tsLog(TSLogLevelDebug, "Starting Free Drive ( no route set ).");
  }

  std::shared_ptr<TSNavigationStatusUpdater> previous;
  std::weak_ptr<TSNavigationDelegate> delegate;
  {
    std::lock_guard lock(memberMutex_);
    previous = std::move(navigationStatusUpdater_);
    delegate = navigationDelegate_;
  }
  // The old updater goes before the new one becomes the current one.
  previous.reset();
  // The new updater is published under the lock before it starts, so navigationStatusUpdater()
  // already returns it while it starts.
  std::shared_ptr<TSNavigationStatusUpdater> updater = TSNavigationStatusUpdater::create();
  {
    std::lock_guard lock(memberMutex_);
    navigationStatusUpdater_ = updater;
  }
  updater->startUpdatingRouteStatus(*settings);
  // The delegate copied under the lock above is handed over, so the updater reports to the
  // delegate set at start.
  updater->setDelegate(std::move(delegate));

  applySpeedWarningThresholds(*settings);
  const std::shared_ptr<TSMapView> view = mapView();
  if (view != nullptr) {
    VX_SetNavigationPan(settings->positionerAlignment().vertical,
                        settings->positionerAlignment().horizontal);
    view->settings()->setFollowUserPosition(true);
    view->settings()->setHeadingMode(kHeadingModeNavigation);
    if (const std::shared_ptr<TSVectorMapView> vectorView = vectorMapViewOf(view)) {
      vectorView->setIsInNavigationMode(true);
    }
  }
  VX_SelectPositioner(positionerForNavigationType(settings->navigationType()));
  VX_SetMeasurementUnit(TSUtils::measurementUnitForTSDistanceFormat(settings->distanceFormat()));
  VX_DebugPositions(settings->showRealGPSPositions() ? 1 : 0, 0);
  VX_SetGpsTuningParameters(TSUtils::recommendedGPSTuningParameter(), 0, 0, 0);
  // Cleared so routes finished in this navigation are not marked as reroutes until a rerouting
  // report arrives.
  afterRerouting_.store(false);
  VX_SetMatchedMode(1);
  VX_SetSplitRoute(settings->enableSplitRoute() ? 1 : 0);
  applyZoomLevels(*settings, true);
  // Runs before the altitude check so fcdEnabled_ already holds this navigation's choice.
  applyFcdSetting(*settings);
  if (fcdEnabled_.load()) {
    TSAltimeter::sharedInstance().startAltitudeUpdate();
  }
  VX_SetCCPIcon(settings->showCurrentPositionIconForCCP() ? kPositionIconPlain
                                                          : kPositionIconNavigationArrow);
  VX_ShowStreetNamesAsPopups(settings->showStreetNamePopUpsOnRoute() ? 1 : 0);
  VX_SetDeviceOrientation(TSUtils::fcdDeviceOrientation());
  // A delegate that starts navigation from inside the trip report leaves that report set.
  if (!VXCallbackRegistry::reportingOnThisThread(kFcdTripStartedSlot)) {
    VX_SetFcdTripStartedCallback(&TSRoutingService::fcdTripStartedReport);
  }
  // Without the bundle folder the engine reloads from its configuration folder.
  VX_ReloadAdvicePlacesConfigFile(
      TSUtils::advicePlacesConfigFileForTransportMode(settings->transportMode()).value_or(""));
  VX_Navigate(TSUtils::getVXNavigationMode(settings->transportMode()));
  if (settings->navigationType() == TSNavigationTypeSimulation) {
    VX_StartRouteSimulation();
  } else if (settings->navigationType() == TSNavigationTypePositionLogReplay) {
    const std::string& logFile = TSPositionerService::sharedInstance()->positionsLogFilePath();
    std::error_code error;
    // Replay starts only when a log path is set and the file exists. A filesystem error counts as
    // a missing file, and the method still returns true.
    if (!logFile.empty() && std::filesystem::exists(logFile, error)) {
      VX_StartPositionReplay(logFile.c_str());
    }
  }
  tsLog(TSLogLevelDebug, "Starting turn by turn navigation :%s", settings->description().c_str());
  return true;
}

void TSRoutingService::changeNavigationSettings(
    const std::shared_ptr<TSNavigationSettings>& requested) {
  // Leaves the positioner, map view, icon, street-name pop-ups and engine navigation mode as they
  // are; null settings re-apply the defaults.
  const std::shared_ptr<const TSNavigationSettings> settings = settingsOrDefault(requested);
  VX_SetNavigationPan(settings->positionerAlignment().vertical,
                      settings->positionerAlignment().horizontal);
  applySpeedWarningThresholds(*settings);
  applyZoomLevels(*settings, false);
  VX_SetMeasurementUnit(TSUtils::measurementUnitForTSDistanceFormat(settings->distanceFormat()));
  VX_DebugPositions(settings->showRealGPSPositions() ? 1 : 0, 0);
  VX_SetSplitRoute(settings->enableSplitRoute() ? 1 : 0);
  applyFcdSetting(*settings);
}

void TSRoutingService::stopNavigation() {
  TSPositionerService::sharedInstance()->setActivityType(
      platform::LocationManager::kActivityFitness);
  if (fcdEnabled_.load()) {
    TSAltimeter::sharedInstance().cancelAltitudeUpdate();
  }
  std::shared_ptr<TSNavigationStatusUpdater> updater;
  {
    std::lock_guard lock(memberMutex_);
    // The updater is taken out under the lock but stopped and released with no lock held.
    updater = std::move(navigationStatusUpdater_);
  }
  if (updater != nullptr) {
    updater->stopUpdatingRouteStatus();
    updater.reset();
  }
  // Left in place when stopNavigation is called from inside the trip report itself.
  if (!VXCallbackRegistry::reportingOnThisThread(kFcdTripStartedSlot)) {
    VX_SetFcdTripStartedCallback(nullptr);
  }
  // Reverses the start: matching off, navigation 0, debug positions off, 2D view, real positioner,
  // and simulation stopped whether or not one ran.
  VX_SetMatchedMode(0);
  VX_Navigate(0);
  VX_DebugPositions(0, 0);
  VX_SetView3D(0);
  VX_SelectPositioner(0);
  VX_StopRouteSimulation();
  if (const std::shared_ptr<TSVectorMapView> vectorView = vectorMapViewOf(mapView())) {
    vectorView->setFollowUserPosition(false);
    vectorView->setHeadingMode(kHeadingModeNone);
    vectorView->setIsInNavigationMode(false);
  }
  tsLog(TSLogLevelDebug, "Turn by turn navigation finished.");
}

void TSRoutingService::giveNowSpeedLimitAudioInfo() {
  // The navigation delegate only gates the call; the announcement itself comes from the engine.
  if (navigationDelegate() != nullptr) {
    VX_SaySpeedLimitWarning();
  }
}

void TSRoutingService::setAdvisorConfigurationSettings(
    std::shared_ptr<TSAdvisorSettings> settings) {
  {
    std::lock_guard lock(memberMutex_);
    // Stored before any check, so even null or incomplete settings are what
    // advisorConfigurationSettings() returns.
    advisorConfigurationSettings_ = settings;
  }
  tsLog(TSLogLevelDebug,
        "setAudioAdvisorConfigurationSettings: Audio advisor configuration language:%s",
        settings != nullptr ? settings->advisorVoice().c_str() : "(null)");
  if (settings == nullptr) {
    // Nothing to hand to the engine: its advisor stays as it is.
    tsLog(TSLogLevelError,
          "setAudioAdvisorConfigurationSettings: Invalid audio advisor settings %s", "(null)");
    return;
  }
  if (settings->advisorVoice().empty()) {
    tsLog(TSLogLevelError,
          "setAudioAdvisorConfigurationSettings: Invalid audio advisor configuration language %s",
          settings->advisorVoice().c_str());
  }
  if (!settings->resourcesPath().has_value() || settings->resourcesPath()->empty()) {
    tsLog(TSLogLevelError,
          "setAudioAdvisorConfigurationLanguage:withAdvisorResourcePath: Invalid path to the audio "
          "advisor resources %s",
          textOrNull(settings->resourcesPath()));
  }
  // Example: resources path /res and voice en give /res/en/advisor_configfiles.
  const std::string adviceFolder = std::string(textOrNull(settings->resourcesPath())) + "/" +
                                   settings->advisorVoice() + "/advisor_configfiles";
  std::error_code error;
  if (!std::filesystem::is_directory(adviceFolder, error)) {
    tsLog(TSLogLevelError,
          "setAudioAdvisorConfigurationLanguage: Advisor language folder not found");
  }
  VX_SetAdvisorLanguage(TSTTSHelper::advisorLanguageForTSTTSLanguage(settings->language()).c_str());
  // Advisor type 1 selects text to speech and sets its config path from the folder; any other type
  // sets the advisor config path instead.
  const bool textToSpeech = settings->advisorType() == 1;
  if (textToSpeech) {
    if (VX_SetTextToSpeechConfigPath(adviceFolder) == 0) {
      tsLog(TSLogLevelError, "TTS files not found");
    }
  } else {
    VX_SetAdvisorConfigPath(adviceFolder.c_str());
  }
  // A zero answer from either engine call is only logged; the method returns nothing.
  if (VX_SetTextToSpeech(textToSpeech ? 1 : 0) == 0) {
    tsLog(TSLogLevelError, "TTS files invalid");
  }
}

void TSRoutingService::setVisualAdviceConfigurations(
    std::vector<std::shared_ptr<TSVisualAdviceConfiguration>> configurations) {
  std::vector<VXAdvisorColor> colors;
  colors.reserve(configurations.size());
  for (const std::shared_ptr<TSVisualAdviceConfiguration>& configuration : configurations) {
    if (configuration == nullptr) {
      continue;
    }
    // Null entries are skipped for the engine but kept in the stored list, so
    // visualAdviceConfigurations() returns the list as given.
    colors.push_back({glColorOf(configuration->allowedStreetColor()),
                      glColorOf(configuration->forbiddenStreetColor()),
                      glColorOf(configuration->routeStreetColor()),
                      glColorOf(configuration->backgroundColor()), configuration->countryCode(),
                      configuration->streetType()});
  }
  {
    std::lock_guard lock(memberMutex_);
    visualAdviceConfigurations_ = std::move(configurations);
  }
  VX_SetVisualAdvisorColors(colors);
}

void TSRoutingService::notifyReroutingStarted() {
  // Unlike the route reports, the block holds the service weakly and does nothing after a release.
  // The status updater is reset before the delegate hears of the reroute.
  platform::mainQueue().async([weakService = weak_from_this()] {
    const std::shared_ptr<TSRoutingService> service = weakService.lock();
    if (service == nullptr) {
      return;
    }
    if (const std::shared_ptr<TSNavigationStatusUpdater> updater =
            service->navigationStatusUpdater()) {
      updater->reset();
    }
    const std::shared_ptr<TSNavigationDelegate> delegate = service->navigationDelegate();
    if (delegate == nullptr ||
        !delegate->respondsTo(TSNavigationDelegate::Method::DidStartRerouting)) {
      tsLog(TSLogLevelWarning, "Rerouting started: no delegate or callback not implemented.");
      return;
    }
    tsLog(TSLogLevelDebug, "Sending rerouting started callback.");
    delegate->routingServiceDidStartRerouting(*service);
  });
}

void TSRoutingService::notifyFCDIDWasComputed(const std::string& tripID) {
  // Called on the reporting thread; the delegate is called directly there.
  const std::shared_ptr<TSNavigationDelegate> delegate = navigationDelegate();
  if (delegate == nullptr || !delegate->respondsTo(TSNavigationDelegate::Method::DidStartFCDTrip)) {
    return;
  }
  tsLog(TSLogLevelError, "FCD Trip ID was calculated");
  delegate->routingServiceDidStartFCDTrip(*this, tripID);
}

void TSRoutingService::applySpeedWarningThresholds(const TSNavigationSettings& settings) {
  VX_SetSpeedLimitInCity(settings.speedWarningThreshold().speedWarningThresholdInCity);
  VX_SetSpeedLimitOutsideCity(settings.speedWarningThreshold().speedWarningThresholdOutsideCity);
}

void TSRoutingService::applyZoomLevels(const TSNavigationSettings& settings, bool starting) {
  const float defaultZoom = defaultNavigationZoomLevel();
  const std::optional<TSNavigationSettings::ZoomLevels>& configured =
      settings.zoomLevelConfigurations();
  if (configured.has_value()) {
    const std::vector<VXZoomLevelsForSpeed> levels = TSUtils::vxZoomLevelsForSpeedFrom(*configured);
    // Example: a present but empty list switches auto zoom on with no bands at start, but while
    // changing falls through to the fixed default zoom.
    if (starting || !levels.empty()) {
      VX_SetZoomLevelsForSpeed(levels);
      VX_SetAutoZoom(1);
      return;
    }
  } else {
    // Without a configuration, one band from 0 to the default maximum speed at the default zoom is
    // set, then auto zoom is switched off below.
    VX_SetZoomLevelsForSpeed({VXZoomLevelsForSpeed{0.0f, kDefaultZoomMaximumSpeed, defaultZoom}});
  }
  VX_SetAutoZoom(0);
  VX_SetZoom(defaultZoom, 0, kFixedZoomDurationMilliseconds);
}

void TSRoutingService::applyFcdSetting(const TSNavigationSettings& settings) {
  const bool enable = settings.enableFCD();
  // exchange stores the new value and returns the old one, so the engine is called only on a
  // change. Since the flag starts true, enabling at first start makes no call.
  if (fcdEnabled_.exchange(enable) != enable) {
    VX_EnableFcd(enable ? 1 : 0);
  }
}

float TSRoutingService::defaultNavigationZoomLevel() const {
  const std::shared_ptr<TSVectorMapView> vectorView = vectorMapViewOf(mapView());
  // Route mode 0 is passed when no vector map view exists.
  return TSUtils::defaultNavigationZoomLevelForRouteMode(
      vectorView != nullptr ? vectorView->routeMode() : 0);
}

void TSRoutingService::reroutingReport() {
  // The flag is set first, so routes finished afterwards carry afterRerouting. sharedInstance()
  // makes a new service if none lives.
  afterRerouting_.store(true);
  sharedInstance()->notifyReroutingStarted();
}

void TSRoutingService::fcdTripStartedReport(const std::string& tripID) {
  // Called on the reporting thread, where the delegate is then asked directly.
  sharedInstance()->notifyFCDIDWasComputed(tripID);
}
