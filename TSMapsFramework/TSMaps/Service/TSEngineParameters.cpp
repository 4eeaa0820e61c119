/*
 * Builds the engine's start-up record from the init settings. Paths come from the kit's resource
 * bundle, the map style and the caches folder. Cache sizes and qualities come from what the device
 * is recommended, and the map server address from the current service hosts. Fixed values fill the
 * rest, and the proxy is set only when the settings carry one.
 */
#include "TSMapsFramework/TSMaps/Service/TSEngineParameters.h"

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/ui/Screen.h"

namespace {

// Returns an empty string when there is no bundle or the resource is not in it. Paths built from
// it, such as mapResources + "/Routing/", then simply begin with "/".
std::string bundleResource(const std::optional<platform::Bundle>& bundle, const char* name) {
  if (!bundle) {
    return {};
  }
  const auto path = bundle->pathForResource(name);
  return path ? path->string() : std::string();
}

}  // namespace

VXInitParameters engineParametersForSettings(const TSMapsInitSettings& settings) {
  const auto bundle = openKitResourceBundle();
  // A settings object without a style falls back to a default-constructed style.
  const TSMapViewStyle style =
      settings.mapStyle() != nullptr ? *settings.mapStyle() : TSMapViewStyle();
  // The folder ends in a slash so the style file name can be appended directly. For example,
  // resources path "R", folder "F" and file "S" give "R/F/" and "R/F/S".
  const std::string styleFolder = style.resourcesPath() + "/" + style.resourcesFolderName() + "/";
  const std::string mapResources = bundleResource(bundle, "MapResources");
  const float screenScale = static_cast<float>(platform::Screen::main().scale());

  VXInitParameters parameters;
  parameters.viewWidth = 0;
  parameters.viewHeight = 0;
  parameters.screenScale = screenScale;

  parameters.router.routingConfigPath = mapResources + "/Routing/";
  parameters.router.routingConfigFile = TSUtils::routingConfigFileName(settings.mapDetailLevel());
  parameters.router.routeQuality = TSUtils::recommendedRouteQuality();

  // A style quality of 0 counts as none chosen, so the device's recommended view quality is used
  // instead.
  const int quality =
      style.styleQuality() != 0 ? style.styleQuality() : TSUtils::recommendedMapViewQuality();
  parameters.styleDetailLevel = TSUtils::getVXStyleDetailLevelForTSMapViewQuality(quality);
  parameters.styleId = 0;
  parameters.styleParseOption = 0;
  parameters.displayDensity = TSUtils::displayDensity();
  parameters.styleFolderPath = styleFolder;
  parameters.styleFilePath = styleFolder + style.styleFileName();

  parameters.commonResourcesPath = style.resourcesPath() + "/Common/";
  parameters.shadersPath = mapResources + "/Shaders/";
  parameters.preinstalledMapsPath = bundleResource(bundle, "PreinstalledMaps");
  parameters.dataPaths = {settings.cachesPath(), "", ""};
  parameters.mapVersionFileName = kMapVersionFileName;

  // A single cache level for the device sizes the world textures and the road, shape and POI
  // caches alike.
  const int cacheLevel = TSUtils::recommandedCacheLevelForDevice();
  parameters.worldTexturesSize = TSUtils::worldTexturesSizeForDetailLevel(cacheLevel);
  parameters.worldTexturesCacheSize = TSUtils::worldTexturesCacheSizeForDetailLevel(cacheLevel);
  parameters.useWorldTextures = true;
  parameters.useGlobe = true;
  parameters.renderBicycleLanes = false;
  parameters.showOneWays = true;
  parameters.showStreetSigns = true;
  parameters.userAgent = TSUtils::userAgentStringForSettings(nullptr);
  parameters.contentScale = screenScale;

  // The address ends in the detail level's text, so each detail level reads from its own versioned
  // path on the map data host.
  parameters.mapServerUrl = "http://" + TSServiceHosts::current().mapDataHost +
                            "/vxemaps/versioned/" +
                            TSUtils::mapDetailLevelStringForDetailLevel(settings.mapDetailLevel());
  parameters.fallbackServiceUrls = {"", "", "", "", ""};

  const std::string adviceFolder = bundleResource(bundle, "AdvisorConfigs");
  // A missing advice folder is only logged. The record still goes out, with an empty advice
  // configuration path.
  if (adviceFolder.empty()) {
    tsLog(TSLogLevelWarning, "advisorConfigFilesPath not found!");
  }
  parameters.advisor.adviceResourcePath = "";
  parameters.advisor.adviceConfigPath = adviceFolder;
  parameters.advisor.visualAdvicePath = settings.cachesPath() + "/visualAdvices";
  parameters.advisor.adviceLanguage = "en";
  parameters.advisor.adviceOption = false;
  parameters.advisor.distanceUnit = 2;
  parameters.advisor.matcherParameter = 500;
  parameters.advisor.adviceFlags = 0;

  parameters.matcherFlags = {true, false};
  parameters.roadCacheSize = TSUtils::roadCacheSizeForDetailLevel(cacheLevel);
  parameters.shapeCacheSize = TSUtils::shapesCacheSizeForDetailLevel(cacheLevel);
  parameters.poiCacheSize = TSUtils::poiCacheSizeForDetailLevel(cacheLevel);
  parameters.driveHullOption = true;
  parameters.mapLanguage = 1;

  // Without proxy settings the record keeps its default-constructed proxy.
  if (settings.proxySettings() != nullptr) {
    parameters.proxy = TSUtils::vxConnectionProxyForTSProxySettings(*settings.proxySettings());
    parameters.proxy.enabled = true;
  }
  // The same floating-car-data record start-up hands the engine right after it starts.
  parameters.fcd = TSUtils::FCDParamsforBuild();
  return parameters;
}
