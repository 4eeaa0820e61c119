#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/http/UserAgent.h"
#include "shared/vxcc/base/http/usage/UsageReporter.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/style/VXTextureInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/MapVersionCheck.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/search/WikiTravelManager.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/MapDataMutex.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/tracks/TracksManager.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr uint32_t kTextCacheCapacity = 102400;

// Set once the process's exit-time finalisation ran, so it runs at most once.
std::atomic<bool> exitFinalized{false};
std::atomic<bool> exitFinalizationRegistered{false};

// Runs from std::atexit, before static destructors, while the log, the HTTP manager
// and the usage reporter (all never destroyed) are still whole.
void finalizeAtExit() {
  if (exitFinalized.exchange(true)) {
    return;
  }
  if (!VXEngineState::instance().finalizing.load()) {
    VX_Finalize();
  }
}

// Frees the objects of the engine areas in their fixed order: the state below the areas knows
// them by name only.
void releaseAreaObjects(VXEngineState& state) {
  CustomPoiLayer::release(state.customPoiLayer);
  state.customPoiLayer = nullptr;
  delete state.matcher;
  state.matcher = nullptr;
  delete state.routeManager;
  state.routeManager = nullptr;
  delete state.travelGuideManager;
  state.travelGuideManager = nullptr;
  MapSearch::destroy(state.mapSearch);
  state.mapSearch = nullptr;
  delete state.viewState;
  state.viewState = nullptr;
  delete state.tracksManager;
  state.tracksManager = nullptr;
  // The map access singleton outlives the engine.
  state.mapAccess = nullptr;
  MapRenderer::destroy(state.renderer);
  state.renderer = nullptr;
}

// The map access singleton and the routing graph outlive an engine taken down. An engine
// started again reads the data folders of its own start, and builds the graph afresh from
// them, as after a map change: they may hold another map than the first start's. Nothing
// else uses either while the engine is down.
void takeOverMapData(MapAccess& mapAccess, const VXInitParameters& parameters) {
  mapAccess.openDataFolders(parameters);
  if (const std::shared_ptr<CRoutingMap> routingMap = CRoutingMap::getInstance()) {
    routingMap->releaseMemory();
  }
}

// The service addresses of the first installed version, or the start-up defaults.
struct ServiceTexts {
  std::string baseUrl;
  std::string routerServiceName;
  std::string routerVersion;
  std::string nameBrowserServiceName;
  std::string nameBrowserVersion;
};

ServiceTexts serviceTexts(MapAccess* mapAccess, const VXInitParameters& parameters) {
  MapVersionRecord record;
  if (mapAccess != nullptr && mapAccess->getMapVersionInfo(0, record)) {
    return {record.baseURL, record.routerServiceName, record.routerVersion,
            record.nameBrowserServiceName, record.nameBrowserVersion};
  }
  const auto& fallback = parameters.fallbackServiceUrls;
  return {fallback[VXInitParameters::kFallbackBaseUrl],
          fallback[VXInitParameters::kFallbackRouterServiceName],
          fallback[VXInitParameters::kFallbackRouterVersion],
          fallback[VXInitParameters::kFallbackNameBrowserServiceName],
          fallback[VXInitParameters::kFallbackNameBrowserVersion]};
}

void setUpAdvisor(VXEngineState& state, const VXInitParameters& parameters) {
  if (state.advisor == nullptr) {
    VX_AdvisorSettings(parameters.advisor);
  }
  const std::string& language = parameters.advisor.adviceLanguage;
  state.advisor->setLanguage(language.empty() ? "en" : language);
  // Names and road numbers that the route walk found not yet downloaded are read when advice
  // first needs them. The map access singleton outlives the engine.
  if (MapAccess* access = state.mapAccess) {
    state.advisor->mapTexts = [access](int32_t textId, std::string& text) {
      return access->isTextBucketReady(0, static_cast<uint32_t>(textId),
                                       RouteSolver::kRouterComponent, text);
    };
  }
}

void parseStartStyle(VXEngineState& state, const VXInitParameters& parameters) {
  VXStyleParameters style;
  style.styleId = parameters.styleId;
  style.styleFolder = parameters.styleFolderPath;
  style.styleFileName = parameters.styleFilePath;
  style.styleDetailLevel = parameters.styleDetailLevel;
  style.styleOption = parameters.styleParseOption;
  style.displayDensity = parameters.displayDensity;
  VX_ParseStyle(style, false);
  // An id whose parse stored nothing gets an empty entry, leaving no current style.
  state.currentStyle.store(state.styles[parameters.styleId]);
}

void buildMatcher(VXEngineState& state, const VXInitParameters& parameters) {
  if (state.matcherCreated) {
    return;
  }
  state.matcher = new MapMatcher(state.mapAccess, state.routeManager, parameters.router, true);
  state.matcherCreated = true;
  state.matcher->setAdviceFlags(parameters.matcherFlags[0], parameters.matcherFlags[1]);
  state.matcher->setInitParameter(parameters.advisor.matcherParameter);
  state.matcher->selectPositioner(MapMatcher::kRealSource);
}

void buildRenderer(VXEngineState& state, const VXInitParameters& parameters) {
  if (state.renderer != nullptr) {
    return;
  }
  state.renderer =
      MapRenderer::construct(parameters, state.mapAccess, state.matcher, &state.currentStyle,
                             state.viewState, state.routeManager, state.customPoiLayer);
  if (state.shaderSetup == nullptr) {
    state.shaderSetup = new ShaderSetup{parameters.shadersPath};
  }
  state.renderer->tracksLayer().setTracksManager(state.tracksManager);
  state.renderer->startBackgroundLayerThreads(&worldTexturesTrampoline, &earthTexturesTrampoline);
  state.renderer->driveHull().setOption(parameters.driveHullOption ? 1 : 0);
  if (state.matcher != nullptr) {
    state.matcher->setRenderer(state.renderer);
  }
}

// The routing thread's route boxes reach the live view through the renderer, under its camera
// lock. The manager, built before the renderer or placed by its owner, is stopped and freed
// before the renderer.
void showRouteBoxesInView(VXEngineState& state) {
  if (state.routeManager == nullptr || state.renderer == nullptr) {
    return;
  }
  MapRenderer* renderer = state.renderer;
  state.routeManager->setRouteBoxSink(
      [renderer](const MercatorBox& box) { renderer->setRouteBox(box); });
}

void buildSearch(VXEngineState& state, const VXInitParameters& parameters,
                 const std::string& routeServerUrl, const ServiceTexts& services) {
  if (state.mapSearch != nullptr) {
    return;
  }
  state.mapSearch = MapSearch::create(ensureTrailingSlash(parameters.commonResourcesPath), 1);
  state.mapSearch->searchLanguage.store(static_cast<int16_t>(state.mapLanguage.load()));
  OnlinePlaceSearch& online = state.mapSearch->onlineSearch;
  online.language = state.mapLanguageCode;
  online.baseUrl = routeServerUrl;
  online.serviceName = services.nameBrowserServiceName;
  online.serviceVersion = services.nameBrowserVersion.empty() ? "1.0" : services.nameBrowserVersion;
}

}  // namespace

bool VX_Initialize(const VXInitParameters& parameters) {
  VXEngineState& state = VXEngineState::instance();
  // An earlier finalisation silenced the log for what stopped after it; an engine started
  // again logs as the first did.
  engineLogActive.store(true);
  const std::string& cachesPath = parameters.dataPaths[0];
  if (!cachesPath.empty()) {
    EngineLog::instance().setLogFolder(cachesPath + "/logs/", 1);
  }
  vxApiLog("VX_Initialize");
  if (!exitFinalizationRegistered.exchange(true)) {
    std::atexit(finalizeAtExit);
  }

  VX_SetFcdParameters(parameters.fcd);
  MapAccess::migrateDataFolders(parameters);
  state.callbacks.set(kRequestRenderSlot, static_cast<VXGenericCallback>(nullptr));
  setUserAgent(parameters.userAgent);
  ServerSettings::setProxy(parameters.proxy);
  ZoomScaleTable::fill();
  if (VX_SetMapLanguage(parameters.mapLanguage) != 1) {
    engineLog(EngineLogModule::Core, "Cannot set language code, using defaults!");
  }
  ServerSettings::setMapServerUrl(parameters.mapServerUrl);

  if (state.mapAccess == nullptr) {
    const std::string mapServerUrl = ServerSettings::getMapServerUrl();
    const bool startedBefore = MapAccess::getInstance() != nullptr;
    state.mapAccess = MapAccess::createInstance(parameters, kTextCacheCapacity);
    if (startedBefore) {
      takeOverMapData(*state.mapAccess, parameters);
    }
    state.mapAccess->setServerBase(mapServerUrl + "v1/");
    state.mapServerUrl = mapServerUrl;
  }
  if (state.viewState == nullptr) {
    state.viewState = new VXViewState();
  }
  if (state.tracksManager == nullptr) {
    state.tracksManager = new TracksManager();
  }

  const ServiceTexts services = serviceTexts(state.mapAccess, parameters);
  ServerSettings::setRouteServerUrl(services.baseUrl);
  const std::string routeServerUrl = ServerSettings::getRouteServerUrl();
  if (state.routeManager == nullptr) {
    state.routeManager = RouteManager::createInstance(
        state.mapAccess, routeServerUrl, parameters.advisor.adviceLanguage,
        parameters.advisor.visualAdvicePath, parameters.router);
    state.routeManager->setServerTexts(routeServerUrl, services.routerServiceName,
                                       services.routerVersion);
  }
  UsageReporter::instance().configure(routeServerUrl);
  setUpAdvisor(state, parameters);
  parseStartStyle(state, parameters);

  if (state.customPoiLayer == nullptr) {
    state.customPoiLayer =
        CustomPoiLayer::create(state.mapAccess, state.viewState, &state.currentStyle);
  }
  buildMatcher(state, parameters);
  if (state.glObjects == nullptr) {
    state.glObjects = new GLObjectList();
  }
  buildRenderer(state, parameters);
  showRouteBoxesInView(state);
  if (state.customPoiLayer != nullptr) {
    state.customPoiLayer->setRenderer(state.renderer);
    // Animations.
    state.customPoiLayer->setAnimations(state.renderer != nullptr ? &state.renderer->animations()
                                                                  : nullptr);
    // Taps on map places read the tiles the frames decoded.
    state.customPoiLayer->setPlaceTiles(state.renderer != nullptr ? &state.renderer->poiTiles()
                                                                  : nullptr);
  }
  state.initialized.store(state.currentStyle.load() != nullptr && state.mapAccess != nullptr &&
                          state.matcher != nullptr && state.renderer != nullptr &&
                          state.viewState != nullptr);

  buildSearch(state, parameters, routeServerUrl, services);
  if (state.travelGuideManager == nullptr && state.mapAccess != nullptr) {
    state.travelGuideManager =
        tessara::WikiTravelManager::init(state.mapAccess->versionRegistry().getCurrentDataFolder());
  }
  UsageReporter::instance().setBaseAddress(ServerSettings::getRouteServerUrl());
  FCD_UpdateUrl();
  return state.initialized.load();
}

bool VX_Finalize() {
  vxApiLog("VX_Finalize");
  engineLogActive.store(false);
  VXEngineState& state = VXEngineState::instance();
  const bool wasInitialized = state.initialized.load();
  if (state.finalizing.load() || (!wasInitialized && !state.anyObjectBuilt())) {
    return false;
  }
  state.finalizing.store(true);
  state.initialized.store(false);
  // A version switch or deletion already running on another thread holds the data lock and
  // uses the objects destroyed below; later ones see `finalizing` and return.
  { std::lock_guard waitForDataWork(mapDataMutex()); }

  VX_SetOnLine(0);
  state.callbacks.clearAll();
  FCD_Finalize();
  stopUsageReporter();
  tessara::HTTP::HttpManager::shutdown();
  TrafficManager::stop();
  if (state.routeManager != nullptr) {
    state.routeManager->shutdown();
  }
  stopNewVersionCheck();
  if (state.matcher != nullptr) {
    state.matcher->shutdown();
  }
  state.matcherCreated = false;
  if (state.renderer != nullptr) {
    state.renderer->stopThreads();
  }
  if (state.mapSearch != nullptr) {
    state.mapSearch->cancelRunning();
  }
  state.destroy(releaseAreaObjects);
  // Taken down: the state is as before the first start, so the engine can be started again
  // and taken down again.
  state.finalizing.store(false);
  return wasInitialized;
}
