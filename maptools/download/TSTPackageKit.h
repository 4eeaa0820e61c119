#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Service/TSMapPackageDownloadInfo.h"

// What the download tools ask of the map kit: a package's download addresses and the
// check of a downloaded map file. The running kit's offline packages manager answers
// unless another kit is attached (tests attach a recording double).
class TSTPackageKit {
 public:
  virtual ~TSTPackageKit() = default;

  // None without a code or a local map version.
  virtual std::shared_ptr<TSMapPackageDownloadInfo> downloadInfoForPackageWithCode(
      const std::optional<std::string>& code) = 0;
  virtual bool validateMapFileAtPath(const std::string& path) = 0;

  // The attached kit, else one over TSMapsService::sharedInstance().packagesManager(),
  // which answers none and NO before the kit runs.
  static std::shared_ptr<TSTPackageKit> current();
  // None goes back to the map kit.
  static void attach(std::shared_ptr<TSTPackageKit> kit);
};
