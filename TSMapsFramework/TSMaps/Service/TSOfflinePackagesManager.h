#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSMapPackage.h"
#include "TSMapsFramework/TSMaps/Service/TSMapPackageDownloadInfo.h"

// The kit's offline map packages: installs a downloaded package into the engine's map
// data, deletes and lists installed packages, finds the outdated ones, checks a
// downloaded map file, and builds the addresses of the package catalog and of a
// package's files. Every answer is asked of the engine at the time of the call.
class TSOfflinePackagesManager {
 public:
  // Bits of what was missing or could not be installed.
  static constexpr int kTextureMissing = 1;
  static constexpr int kMapFileMissing = 2;
  static constexpr int kIndexMissing = 4;
  static constexpr int kIndexDataMissing = 8;
  static constexpr int kNothingInstalled = 15;

  // Installs name + ".tsm", ".vxi", ".vxi.dat" and ".txg" from the folder into the map
  // version in use, replacing an installed package of the name: 0 when everything was
  // installed. A folder without the map file or either index file installs and deletes
  // nothing and answers the bits of the missing files; a name that is not one plain path
  // component answers 15.
  int addOfflineMapPackageNamed(const std::string& name, const std::string& folderPath);
  // True when a file of the package was removed; false for a name that is not one plain
  // path component.
  bool deleteOfflineMapPackageNamed(const std::string& name);
  std::vector<std::shared_ptr<TSMapPackage>> installedOfflineMapPackages();
  // The installed packages older than the newest published version, unless that is the
  // version in use.
  std::vector<std::shared_ptr<TSMapPackage>> outdatedOfflineMapPackages();
  bool validateMapFileAtPath(const std::string& path);

  // The local map version in decimal; none when there is none.
  std::optional<std::string> currentMapVersion() const;
  // The map data server's base address, ending in "v1/"; empty without map access.
  std::string mapsBaseURL() const;
  std::string mapsDownloadBasePath() const;
  // The catalog file of the version (the current one when none is given), with the
  // request query, escaped as an address.
  std::string mapsURLForVersion(const std::optional<std::string>& version,
                                const std::string& mapsFileName) const;
  // None without a local map version.
  std::optional<std::string> mapsXMLURLForVersion(const std::optional<std::string>& version) const;
  std::optional<std::string> mapsJSONURLForVersion(const std::optional<std::string>& version) const;
  std::shared_ptr<TSMapPackageDownloadInfo> downloadInfoForPackageWithCode(
      const std::optional<std::string>& code) const;

 private:
  // Serialises installation, deletion, listing and validation; the installation runs
  // the deletion and the outdated query the listing while holding it.
  std::recursive_mutex mutex_;
};
