#pragma once

#include <string>
#include <vector>

#include "app/core/OfflineMapPackages.h"

// The guide store's view of the map kit's offline packages, over the packages manager of
// the running kit; before the kit runs there are none and nothing is deleted.
class KitOfflineMapPackages : public OfflineMapPackages {
 public:
  std::vector<std::string> installedPackageNames() override;
  void deletePackageNamed(const std::string& name) override;
};
