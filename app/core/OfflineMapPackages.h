#pragma once

#include <string>
#include <vector>

// What the guide store needs of the map kit's offline packages: which packages are
// installed, and deleting one. The kit attaches an implementation when it runs.
class OfflineMapPackages {
 public:
  virtual ~OfflineMapPackages() = default;
  virtual std::vector<std::string> installedPackageNames() = 0;
  virtual void deletePackageNamed(const std::string& name) = 0;
};
