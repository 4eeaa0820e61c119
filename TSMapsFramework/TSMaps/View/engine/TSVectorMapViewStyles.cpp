// The map styles of the map views: the main style and one alternative style that the engine
// swaps in without reading a file. The engine keeps one style for the whole process, so
// these are class operations; the kit's style cache says what the engine shows.

#include <filesystem>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/TSMapStyleNotifications.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/notifications/NotificationCenter.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/style/VXStyleInterface.h"

namespace {

TSMapsCache& stylesCache() {
  return *TSAPIUtils::sharedInstance().mapsCache();
}

std::string styleFolderOf(const TSMapViewStyle& style) {
  return style.resourcesPath() + "/" + style.resourcesFolderName() + "/";
}

std::string styleFilePathOf(const TSMapViewStyle& style) {
  return styleFolderOf(style) + style.styleFileName();
}

int detailLevelOf(const TSMapViewStyle& style) {
  const int quality =
      style.styleQuality() != 0 ? style.styleQuality() : TSUtils::recommendedMapViewQuality();
  return TSUtils::getVXStyleDetailLevelForTSMapViewQuality(quality);
}

// Called by the engine on the thread that parsed the style.
void styleParsedHandler(int styleId) {
  platform::NotificationCenter::defaultCenter().postOnMainQueue(
      {kTSMapStyleParsingFinishedNotification,
       nullptr,
       {{kTSMapStyleParsingFinishedStyleIDKey, styleId}}});
  tsLog(TSLogLevelDebug, "kTSMapStyleParsingFinishedNotification sent");
}

}  // namespace

std::shared_ptr<TSMapViewStyle> TSVectorMapView::mapStyle() {
  return stylesCache().mapViewStyle();
}

bool TSVectorMapView::setMapStyle(const TSMapViewStyle& style) {
  if (TSUtils::isAppInBackground()) {
    return false;
  }
  const std::shared_ptr<TSMapViewStyle>& current = stylesCache().mapViewStyle();
  if (current->isEqual(style)) {
    tsLog(TSLogLevelDebug,
          "Map style changing restriction.(Reason: The previous style is the same with the new "
          "style!)");
    return true;
  }
  const std::string folder = styleFolderOf(style);
  const std::string filePath = styleFilePathOf(style);
  std::error_code ignored;
  if (!std::filesystem::exists(filePath, ignored)) {
    // A style named by a settings file or a person must not end the application.
    tsLog(TSLogLevelError,
          "Missing map style: The selected map style does not exist at the given file path.");
    return false;
  }
  tsLog(TSLogLevelDebug, "Setting new map style from directory:%s style path:%s", folder.c_str(),
        filePath.c_str());
  const int detailLevel = detailLevelOf(style);
  makeContextCurrent();
  // The cache, and with it every view's colours, names only a style the engine shows.
  if (VX_SwitchStyle(folder.c_str(), filePath.c_str(), static_cast<uint32_t>(detailLevel),
                     TSUtils::displayDensity()) != 1) {
    return false;
  }
  current->setStyleID(style.styleID());
  current->setResourcesPath(style.resourcesPath());
  current->setResourcesFolderName(style.resourcesFolderName());
  current->setStyleFileName(style.styleFileName());
  platform::NotificationCenter::defaultCenter().post(kMapStyleChangedNotification);
  return true;
}

bool TSVectorMapView::parseAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style,
                                               bool asynchronously) {
  if (style == nullptr || TSUtils::isAppInBackground()) {
    return false;
  }
  stylesCache().alternativeMapStyles().push_back(style);
  VXStyleParameters request;
  request.styleId = static_cast<unsigned>(style->styleID());
  request.styleFolder = styleFolderOf(*style);
  request.styleFileName = styleFilePathOf(*style);
  request.styleDetailLevel = detailLevelOf(*style);
  request.styleOption = 1;
  request.displayDensity = TSUtils::displayDensity();
  VX_SetParseStyleCompleteCallback(styleParsedHandler);
  VX_ParseStyle(request, asynchronously);
  return true;
}

bool TSVectorMapView::loadAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style) {
  if (style == nullptr || TSUtils::isAppInBackground()) {
    return false;
  }
  TSMapsCache& cache = stylesCache();
  if (cache.alternativeMapViewStyle() != nullptr &&
      cache.alternativeMapViewStyle()->isEqual(*style)) {
    return true;
  }
  makeContextCurrent();
  VX_UnloadFastStyle();
  VX_LoadFastStyle(static_cast<uint32_t>(style->styleID()));
  cache.setAlternativeMapViewStyle(style);
  tsLog(TSLogLevelDebug, "Loading Alternative Map Style");
  return true;
}

bool TSVectorMapView::useAlternativeMapStyle(bool useAlternative) {
  if (TSUtils::isAppInBackground()) {
    return false;
  }
  TSMapsCache& cache = stylesCache();
  const std::shared_ptr<TSMapViewStyle>& style =
      useAlternative ? cache.alternativeMapViewStyle() : cache.mapViewStyle();
  if (style != nullptr) {
    const std::string folder = styleFolderOf(*style);
    makeContextCurrent();
    VX_FastSwitchStyle(folder.c_str());
  }
  // The engine does not say whether it switched; the request is what is recorded.
  cache.setAlternativeStyleInUse(useAlternative);
  tsLog(TSLogLevelDebug, "Activate Alternative Map Style:%d", useAlternative ? 1 : 0);
  return false;
}

void TSVectorMapView::unloadAlternativeMapStyle() {
  TSMapsCache& cache = stylesCache();
  makeContextCurrent();
  if (cache.isAlternativeStyleInUse() && cache.mapViewStyle() != nullptr) {
    // Back to the main style before the alternative's images are released.
    const std::string folder = styleFolderOf(*cache.mapViewStyle());
    VX_FastSwitchStyle(folder.c_str());
  }
  VX_UnloadFastStyle();
  cache.setAlternativeMapViewStyle(TSMapViewStyle::mapViewStyle());
  cache.setAlternativeStyleInUse(false);
  tsLog(TSLogLevelDebug, "Unloading Alternative Map Style");
}

void TSVectorMapView::removeStyle(const TSMapViewStyle& style) {
  VX_RemoveStyle(static_cast<uint32_t>(style.styleID()));
}
