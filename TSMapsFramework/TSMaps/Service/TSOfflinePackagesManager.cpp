/*
 * Wraps the engine's package calls to install, delete, list and check offline map packages. It
 * also builds the catalog and package download addresses from the engine's base address, the local
 * map version and the request query. Installation checks the name before it takes the recursive
 * mutex and the download folder after. While holding the mutex, it deletes any installed package
 * of that name and then adds the new one under the local map version. The outdated query lists the
 * installed packages and compares their versions with the newest one the versioning manager
 * publishes.
 */
#include "TSMapsFramework/TSMaps/Service/TSOfflinePackagesManager.h"

#include <filesystem>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/Service/TSVersionText.h"
#include "platform/files/FileOperations.h"
#include "platform/text/PercentEncoding.h"
#include "shared/vxcc/interface/data/VXMapVersionInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/data/VXPackageInterface.h"

namespace {

namespace fs = std::filesystem;

// Joins the descriptions one per indented line inside parentheses, with commas between them:
// packages A and B give "(\n    A,\n    B\n)", and no packages give "(\n)".
std::string packagesDescription(const std::vector<std::shared_ptr<TSMapPackage>>& packages) {
  std::string text = "(\n";
  for (std::size_t i = 0; i < packages.size(); ++i) {
    text += "    " + packages[i]->description() + (i + 1 < packages.size() ? ",\n" : "\n");
  }
  return text + ")";
}

// The bits of the files a download folder lacks among the map file and the two index
// files; the installation goes ahead only without any.
int missingRequiredFiles(const fs::path& folder, const std::string& name) {
  // A path that cannot be checked counts as missing, because is_regular_file answers false when it
  // sets the error code. Example: a folder holding only name.tsm answers 4 | 8 | 1 = 13 when
  // name.txg is absent too, and 12 when it is present.
  int missing = 0;
  std::error_code error;
  if (!fs::is_regular_file(folder / (name + ".tsm"), error)) {
    missing |= TSOfflinePackagesManager::kMapFileMissing;
  }
  if (!fs::is_regular_file(folder / (name + ".vxi"), error)) {
    missing |= TSOfflinePackagesManager::kIndexMissing;
  }
  if (!fs::is_regular_file(folder / (name + ".vxi.dat"), error)) {
    missing |= TSOfflinePackagesManager::kIndexDataMissing;
  }
  // The texture is looked for only when a required file is already missing, so a folder lacking
  // just the .txg answers 0 and the installation goes ahead.
  if (missing != 0 && !fs::is_regular_file(folder / (name + ".txg"), error)) {
    missing |= TSOfflinePackagesManager::kTextureMissing;
  }
  return missing;
}

}  // namespace

int TSOfflinePackagesManager::addOfflineMapPackageNamed(const std::string& name,
                                                        const std::string& folderPath) {
  // The name comes from a downloaded catalog and becomes part of file paths.
  if (!platform::isPlainPathComponent(name)) {
    // Checked before the lock is taken; 15 sets all four bits.
    return kNothingInstalled;
  }
  std::lock_guard lock(mutex_);
  std::error_code error;
  // An empty path, a path that is not a folder, or a path whose check fails installs nothing.
  if (folderPath.empty() || !fs::is_directory(folderPath, error)) {
    return kNothingInstalled;
  }
  // A download missing a required file must not cost the package that works.
  if (const int missing = missingRequiredFiles(folderPath, name); missing != 0) {
    return missing;
  }
  // Runs under the held lock, which the recursive mutex lets the deletion take again. Its result
  // is ignored, so a name with nothing installed still goes on to the addition.
  deleteOfflineMapPackageNamed(name);
  tsLog(TSLogLevelDebug, "Adding offline package :%s from path:%s", name.c_str(),
        folderPath.c_str());
  // The package goes under the engine's local map version as read at this moment.
  return VX_AddPackage(folderPath.c_str(), name.c_str(), VX_GetLocalMapVersion());
}

bool TSOfflinePackagesManager::deleteOfflineMapPackageNamed(const std::string& name) {
  if (!platform::isPlainPathComponent(name)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  tsLog(TSLogLevelDebug, "Removing offline package :%s", name.c_str());
  return VX_DeletePackage(name.c_str());
}

std::vector<std::shared_ptr<TSMapPackage>> TSOfflinePackagesManager::installedOfflineMapPackages() {
  std::lock_guard lock(mutex_);
  std::vector<VXPackage> records;
  // The engine fills the records. Each one becomes a new package with its name, its version as
  // decimal text and its size.
  VX_GetPackageList(records);
  std::vector<std::shared_ptr<TSMapPackage>> packages;
  packages.reserve(records.size());
  for (const VXPackage& record : records) {
    auto package = TSMapPackage::mapPackage();
    package->setName(record.name);
    package->setVersion(std::to_string(record.version));
    package->setSize(static_cast<int64_t>(record.size));
    packages.push_back(std::move(package));
  }
  // The description walks every package, so it is built only when logging is on.
  if (TSLogger::sharedInstance().isEnabled()) {
    tsLog(TSLogLevelDebug, "Requested packages list. Returned: :%s",
          packagesDescription(packages).c_str());
  }
  return packages;
}

std::vector<std::shared_ptr<TSMapPackage>> TSOfflinePackagesManager::outdatedOfflineMapPackages() {
  std::lock_guard lock(mutex_);
  // The listing takes the held lock again. It runs before the versioning manager is looked for, so
  // it happens even when the answer ends up empty.
  const auto installed = installedOfflineMapPackages();
  const auto versioning = TSMapsService::sharedInstance().mapsVersioningManager();
  if (versioning == nullptr) {
    return {};
  }
  const auto available = versioning->availableMapVersions();
  if (available.empty()) {
    return {};
  }
  const std::string newest = available.front()->version();
  // The versions are compared as the numbers versionNumberOfText gives, not as text. When the
  // newest published version is the one in use, no package is reported.
  if (versionNumberOfText(newest) == versionNumberOfText(versioning->currentMapVersion())) {
    return {};
  }
  std::vector<std::shared_ptr<TSMapPackage>> outdated;
  for (const auto& package : installed) {
    // Each installed package that isNewerVersion finds older than the newest published version is
    // kept, in listing order.
    if (isNewerVersion(newest, package->version())) {
      outdated.push_back(package);
    }
  }
  return outdated;
}

bool TSOfflinePackagesManager::validateMapFileAtPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  tsLog(TSLogLevelDebug, "Validating map file at %s", path.c_str());
  const fs::path file(path);
  // The engine gets the folder and the file name separately: "/data/maps/A.tsm" gives "/data/maps"
  // and "A.tsm".
  return VX_CheckPackage(file.parent_path().c_str(), file.filename().c_str());
}

std::optional<std::string> TSOfflinePackagesManager::currentMapVersion() const {
  const int version = VX_GetLocalMapVersion();
  // A 0 from the engine means there is no local version.
  if (version == 0) {
    return std::nullopt;
  }
  return versionText(version);
}

std::string TSOfflinePackagesManager::mapsBaseURL() const {
  return VX_GetMapBaseURL();
}

std::string TSOfflinePackagesManager::mapsDownloadBasePath() const {
  // Without a local version only the base address is answered; with version 42 it is the base
  // followed directly by "42", with no separator added.
  return mapsBaseURL() + currentMapVersion().value_or(std::string());
}

std::string TSOfflinePackagesManager::mapsURLForVersion(const std::optional<std::string>& version,
                                                        const std::string& mapsFileName) const {
  // A given version wins even when it is empty; otherwise the local version is used, or nothing.
  // Example: version "12" and "Maps.json" give base + "12/Maps.json" + the query, escaped as a
  // whole.
  const std::string chosen = version ? *version : currentMapVersion().value_or(std::string());
  return platform::percentEncodeUrl(mapsBaseURL() + chosen + "/" + mapsFileName +
                                    TSUtils::urlParameters());
}

std::optional<std::string> TSOfflinePackagesManager::mapsXMLURLForVersion(
    const std::optional<std::string>& version) const {
  // No address is answered without a local version, even when a version is given.
  if (!currentMapVersion()) {
    return std::nullopt;
  }
  return mapsURLForVersion(version, "Maps.xml");
}

std::optional<std::string> TSOfflinePackagesManager::mapsJSONURLForVersion(
    const std::optional<std::string>& version) const {
  // Same rule as the XML address: no local version, no address.
  if (!currentMapVersion()) {
    return std::nullopt;
  }
  return mapsURLForVersion(version, "Maps.json");
}

std::shared_ptr<TSMapPackageDownloadInfo> TSOfflinePackagesManager::downloadInfoForPackageWithCode(
    const std::optional<std::string>& code) const {
  const auto version = currentMapVersion();
  if (!code || !version) {
    return nullptr;
  }
  const std::string prefix =
      "http://" + TSServiceHosts::current().packageHost + "/vxemaps/versioned/" +
      TSUtils::mapDetailLevelStringForDetailLevel(TSAPIUtils::sharedInstance().mapDetailLevel()) +
      "v1/" + *version;
  const std::string query = TSUtils::urlParameters();
  auto info = std::make_shared<TSMapPackageDownloadInfo>();
  info->setTextureURL(
      platform::percentEncodeUrl(prefix + "/package/textures/" + *code + ".txg" + query));
  info->setNamebrowserFilesURL(
      platform::percentEncodeUrl(prefix + "/package/nb_files/" + *code + ".zip" + query));
  // The two index files are also listed one by one, as code + ".vxi" and code + ".vxi.dat" under
  // nb_files.
  info->setUnarchivedNamebrowserFileURLs(
      {prefix + "/package/nb_files/" + *code + ".vxi" + query,
       prefix + "/package/nb_files/" + *code + ".vxi.dat" + query});
  // The map file is prefix + "/package/" + code + ".tsm" + query, escaped as an address.
  info->setMapURL(platform::percentEncodeUrl(prefix + "/package/" + *code + ".tsm" + query));
  return info;
}
