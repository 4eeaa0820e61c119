/*
 * Lists and deletes the map kit's installed offline packages by name through the running kit's
 * packages manager; without one the list is empty and deletion does nothing.
 */
#include "app/service/KitOfflineMapPackages.h"

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"

std::vector<std::string> KitOfflineMapPackages::installedPackageNames() {
  std::vector<std::string> names;
  if (const auto packages = TSMapsService::sharedInstance().packagesManager()) {
    for (const auto& package : packages->installedOfflineMapPackages()) {
      names.push_back(package->name());
    }
  }
  return names;
}

void KitOfflineMapPackages::deletePackageNamed(const std::string& name) {
  if (const auto packages = TSMapsService::sharedInstance().packagesManager()) {
    packages->deleteOfflineMapPackageNamed(name);
  }
}
