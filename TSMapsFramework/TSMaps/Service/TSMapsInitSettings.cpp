/*
 * Builds default init settings: the kit's default map style and a "maps" folder inside the
 * platform caches folder. Every other field keeps its member default.
 */
#include "TSMapsFramework/TSMaps/Service/TSMapsInitSettings.h"

#include "platform/appfolders/AppFolders.h"

std::shared_ptr<TSMapsInitSettings> TSMapsInitSettings::mapsInitSettings() {
  auto settings = std::make_shared<TSMapsInitSettings>();
  settings->setMapStyle(TSMapViewStyle::mapViewStyle());
  settings->setCachesPath((platform::AppFolders::standard().caches() / "maps").string());
  return settings;
}
