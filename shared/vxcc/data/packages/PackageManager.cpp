/*
 * Keeps the installed packages of each loaded map version in scan order and routes each tile or
 * text read to the first package that holds the key or bucket. reloadAll empties the table and
 * rescans the read-only root and every data folder; installPackage and deletePackage change files
 * on disk and then trigger a rescan. It also enforces the open-file limit: packages call touch
 * under their own lock, openFiles_ records each open package's last use, and
 * closeLeastRecentlyUsedLocked closes the oldest file whose package lock can be taken without
 * waiting.
 */
#include "shared/vxcc/data/packages/PackageManager.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "shared/vxcc/base/files/DirectoryIterator.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"

namespace {

// One installed file's extension and the result bit set when that file is not placed.
struct InstalledPart {
  const char* extension;
  int missingBit;
};

// The three bits OR to 14; with the texture bit they make kPackageNothingInstalled, 15.
constexpr InstalledPart kInstalledParts[] = {
    {".tsm", kPackageTilesMissing},
    {".vxi", kPackageIndexMissing},
    {".vxi.dat", kPackageIndexDataMissing},
};

// Level folders in a download that are copied into the textures folder.
constexpr const char* kWorldTextureFolders[] = {"/L4", "/L5", "/L6", "/L7"};

// Inclusive bounds of the eight-digit decimal numbers.
constexpr uint32_t kSmallestFolderVersion = 10000000;
constexpr uint32_t kLargestFolderVersion = 99999999;

// A folder itself, never a link to one: a download folder's links are not followed.
bool isFolderNotLink(const std::string& path) {
  // lstat reports a link's own mode, so a link to a folder fails S_ISDIR.
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

PackageManager::PackageManager(MapVersionRegistry& registry,
                               std::function<std::vector<uint32_t>()> loadedVersions)
    : registry_(registry), loadedVersions_(std::move(loadedVersions)) {
  versions_.max_load_factor(1.0f);
}

PackageManager::~PackageManager() {
  // Destroying a package calls closeFile back on this manager, which takes openFilesMutex_ while
  // the manager lock is held, in the documented lock order.
  std::unique_lock lock(lock_);
  versions_.clear();
}

bool PackageManager::isPlainPackageName(const std::string& name) {
  // The two-argument string keeps the NUL in the set; a plain "/\0" literal would end at the NUL.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool PackageManager::isInstallableVersion(uint32_t version) {
  return version >= kSmallestFolderVersion && version <= kLargestFolderVersion;
}

std::string PackageManager::versionFolder(uint32_t version) {
  return registry_.getVersionPath(version);
}

bool PackageManager::isLoaded(uint32_t version) {
  // Asks the owner anew on each call.
  const std::vector<uint32_t> loaded = loadedVersions_();
  return std::find(loaded.begin(), loaded.end(), version) != loaded.end();
}

void PackageManager::reloadAll() {
  const std::string root = registry_.getRootPath();
  {
    std::unique_lock lock(lock_);
    versions_.clear();
    rootPath_ = root;
  }
  // Root packages are scanned first, so for each version they come before data-folder packages and
  // answer reads first.
  if (!root.empty() && root[0] != '.') {
    scanFolder(root);
  }
  for (const std::string& folder : registry_.listDataFolders()) {
    scanFolder(folder);
  }
}

void PackageManager::scanFolder(const std::string& dataFolder) {
  for (const uint32_t version : loadedVersions_()) {
    if (version == 0) {
      continue;
    }
    // The manager lock is taken per version, so readers can run between versions.
    std::unique_lock lock(lock_);
    DirectoryIterator entries(dataFolder + versionFolderName(version) + "/package/", ".tsm");
    std::string path;
    std::string name;
    while (entries.next(path, name)) {
      auto package = std::make_unique<MapPackage>(this);
      MapPackage& opened = *package;
      // Stored before open, so a package whose file fails to open stays listed. Opening under the
      // manager lock keeps the order manager lock, package lock, open-file mutex.
      versions_[version].push_back(std::move(package));
      // A file that does not open stays listed without tiles.
      opened.open(path);
    }
  }
}

int PackageManager::installPackage(uint32_t version, const std::string& sourceFolder, int moveFlag,
                                   const std::string& name,
                                   const std::function<void()>& reloadMapVersions) {
  const std::string dataFolder = registry_.getCurrentDataFolder();
  // Checked before any file is touched.
  if (!isPlainPackageName(name) || !isInstallableVersion(version) || dataFolder.empty()) {
    return kPackageNothingInstalled;
  }
  // Taken before anything moves, so it decides between a rescan and a version reload.
  const bool loaded = isLoaded(version);
  const std::string packageFolder = registry_.getPackagePath(version);
  int result = kPackageInstalled;
  bool installedAny = false;
  for (const InstalledPart& part : kInstalledParts) {
    const std::string source = sourceFolder + "/" + name + part.extension;
    if (!isRegularFile(source)) {
      engineLog(EngineLogModule::Core, "installPackage %s : src= %s not found\n", part.extension,
                source.c_str());
      result |= part.missingBit;
      continue;
    }
    const std::string target = packageFolder + name + part.extension;
    engineLog(EngineLogModule::Core, "installPackage  %s : src= %s \n", part.extension,
              source.c_str());
    engineLog(EngineLogModule::Core, "installPackage  %s : dst= %s \n", part.extension,
              target.c_str());
    // Made only for a file to place: an empty version folder would become the current
    // version at the next reload.
    if (!isDirectory(packageFolder)) {
      makeDirRecursive(packageFolder);
    }
    // Only moveFlag 1 moves; any other value copies through a temporary file.
    const bool placed = moveFlag == 1 ? moveFile(source, target) : copyFileViaTemp(source, target);
    if (!placed) {
      engineLog(EngineLogModule::Core, "installPackage %s : src= %s fail R/W\n", part.extension,
                source.c_str());
      result |= part.missingBit;
      continue;
    }
    installedAny = true;
  }

  const std::string texturesFolder = registry_.getTexturesPath();
  const std::string textureSource = sourceFolder + "/" + name + ".txg";
  const std::string textureTarget = texturesFolder + name + ".txg";
  engineLog(EngineLogModule::Core, "installPackage TXG : src= %s \n", textureSource.c_str());
  engineLog(EngineLogModule::Core, "installPackage TXG : dst= %s \n", textureTarget.c_str());
  // The texture file is always moved. If it is missing, its folder cannot be made or the move
  // fails, the texture bit is set and the source stays in place.
  if (isRegularFile(textureSource) && makeDirRecursive(texturesFolder) &&
      moveFile(textureSource, textureTarget)) {
    // Before the world texture loader has created the registry there is nothing to load
    // into; it loads every package of the folder when it starts.
    if (const auto textures = TxgPackageInfoWrapper::instance()) {
      textures->loadPackage(texturesFolder, name);
    }
  } else {
    result |= kPackageTextureMissing;
  }

  // Only a placed package file triggers a reload; a texture-only install reloads nothing.
  if (installedAny) {
    if (loaded) {
      reloadAll();
    } else if (reloadMapVersions) {
      reloadMapVersions();
    }
  }

  // Runs whether or not any package file was placed.
  for (const char* level : kWorldTextureFolders) {
    const std::string source = sourceFolder + level;
    if (isFolderNotLink(source)) {
      copyDirectoryRecursive(source, texturesFolder);
      removeRecursive(source);
    }
  }
  // Example: with ".vxi" and ".txg" missing, the result is 4 | 1 = 5.
  return result;
}

bool PackageManager::deletePackage(const std::string& name) {
  if (!isPlainPackageName(name)) {
    return false;
  }
  bool removed = false;
  for (const std::string& folder : registry_.listDataFolders()) {
    // Each loaded version is tried in each data folder; version 0 marks an empty slot.
    for (const uint32_t version : loadedVersions_()) {
      if (version == 0) {
        continue;
      }
      const std::string base = folder + versionFolderName(version) + "/package/" + name;
      for (const InstalledPart& part : kInstalledParts) {
        // Each file's own result: one removal is enough for "removed".
        if (unlink((base + part.extension).c_str()) == 0) {
          removed = true;
        }
      }
    }
  }
  // Rescans even when nothing was removed. On POSIX an unlinked file stays readable through
  // handles already open until the rescan closes them.
  reloadAll();
  return removed;
}

bool PackageManager::listPackages(std::vector<VXPackage>& packages) {
  packages.clear();
  std::shared_lock lock(lock_);
  for (const auto& [version, list] : versions_) {
    for (const auto& package : list) {
      packages.push_back({package->name(), version, package->fileSize()});
    }
  }
  return true;
}

bool PackageManager::hasTile(uint32_t version, uint32_t key) {
  std::shared_lock lock(lock_);
  const auto found = versions_.find(version);
  if (found == versions_.end()) {
    return false;
  }
  return std::any_of(found->second.begin(), found->second.end(),
                     [key](const auto& package) { return package->hasTile(key); });
}

DecodedTile PackageManager::getTile(uint32_t version, uint32_t key, uint32_t decodeFlags) {
  std::shared_lock lock(lock_);
  const auto found = versions_.find(version);
  if (found == versions_.end()) {
    return {};
  }
  for (const auto& package : found->second) {
    if (package->hasTile(key)) {
      // A package that holds the key but fails to decode it does not end the search; the next
      // package holding it is tried.
      if (DecodedTile tile = package->getTile(version, key, decodeFlags)) {
        return tile;
      }
    }
  }
  return {};
}

bool PackageManager::readText(uint32_t version, int32_t bucket, int32_t field, std::string& text) {
  text.clear();
  std::shared_lock lock(lock_);
  const auto found = versions_.find(version);
  if (found == versions_.end()) {
    return false;
  }
  for (const auto& package : found->second) {
    if (package->hasTextBucket(bucket)) {
      // Only the first package holding the bucket is asked; its false is returned without trying
      // later packages.
      return package->readText(bucket, field, text);
    }
  }
  return false;
}

bool PackageManager::readText(uint32_t version, int32_t bucket, int32_t field, char* buffer,
                              size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) {
    return false;
  }
  std::string text;
  const bool found = readText(version, bucket, field, text);
  // Example: a 10-byte text with bufferSize 4 copies 3 bytes and a zero. The result is still the
  // lookup's result when the text is cut.
  const size_t length = std::min(text.size(), bufferSize - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return found;
}

uint32_t PackageManager::findTextIndex(const std::string& name, std::string& folder) {
  // Asked before the manager lock is taken.
  const std::vector<uint32_t> loaded = loadedVersions_();
  std::shared_lock lock(lock_);
  for (const uint32_t version : loaded) {
    const auto found = versions_.find(version);
    if (version == 0 || found == versions_.end()) {
      continue;
    }
    for (const auto& package : found->second) {
      if (strcasecmp(package->name().c_str(), name.c_str()) == 0) {
        folder = directoryOf(package->path());
        return version;
      }
    }
  }
  return 0;
}

void PackageManager::touch(MapPackage& package) {
  std::lock_guard guard(openFilesMutex_);
  // The counter rises on every touch, so a larger value means a more recent use.
  const uint64_t now = ++useCounter_;
  if (!openFiles_.contains(&package)) {
    // Room is made only for a package not yet counted. The loop stops at the limit or when no
    // other file can be closed now, and the limit is then passed. The caller's own package is
    // excluded because its lock is already held by this thread, and the standard leaves try_lock
    // by the owner undefined.
    while (openFiles_.size() >= kOpenFileLimit && closeLeastRecentlyUsedLocked(&package)) {
    }
  }
  package.reopenLocked();
  // A failed reopen leaves the package out of the table, so it does not count against the limit.
  if (package.isFileOpenLocked()) {
    openFiles_[&package] = now;
  } else {
    openFiles_.erase(&package);
  }
}

void PackageManager::closeFile(MapPackage* package) {
  std::lock_guard guard(openFilesMutex_);
  if (package == nullptr) {
    // With no package given, no package is kept out of the search.
    closeLeastRecentlyUsedLocked(nullptr);
    return;
  }
  // The caller holds this package's lock, so its file is closed directly without try-locking.
  openFiles_.erase(package);
  package->closeFileLocked();
}

bool PackageManager::closeLeastRecentlyUsedLocked(const MapPackage* keep) {
  std::vector<std::pair<uint64_t, MapPackage*>> byUse;
  byUse.reserve(openFiles_.size());
  for (const auto& [package, lastUse] : openFiles_) {
    if (package != keep) {
      byUse.emplace_back(lastUse, package);
    }
  }
  // Pairs sort by last use first, so the oldest use is tried first.
  std::sort(byUse.begin(), byUse.end());
  for (const auto& [lastUse, package] : byUse) {
    // A package whose lock is held is being read (or waits here to be marked used): its
    // file stays open.
    std::unique_lock candidate(package->lock_, std::try_to_lock);
    if (!candidate.owns_lock()) {
      continue;
    }
    package->closeFileLocked();
    openFiles_.erase(package);
    return true;
  }
  // Every other open package is busy, or there is none.
  return false;
}
