#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/data/packages/MapPackage.h"
#include "shared/vxcc/data/packages/VXPackage.h"

class MapVersionRegistry;

// The result of an installation: 0 when everything was installed, else these bits.
enum PackageInstallResult : int {
  kPackageInstalled = 0,
  kPackageTextureMissing = 1,    // ".txg" missing in the download folder, or not moved
  kPackageTilesMissing = 2,      // ".tsm" missing, or its move failed
  kPackageIndexMissing = 4,      // ".vxi" missing, or its move failed
  kPackageIndexDataMissing = 8,  // ".vxi.dat" missing, or its move failed
  kPackageNothingInstalled = 15,
};

// The installed offline map packages of the loaded map versions: one MapPackage per ".tsm"
// in "<data folder><version>/package/" of the read-only root and every data folder. Installs
// downloads, deletes and lists packages, and answers tile and text reads for MapAccess.
//
// Reads take the manager's lock shared; a rescan takes it exclusively. Lock order: this
// manager's lock, a package's lock, then the open-file mutex. At most kOpenFileLimit package
// files are open: the least recently used one whose lock is free at once is closed first,
// and when every open package is being read the limit is passed for that read instead of
// waiting.
class PackageManager {
 public:
  static constexpr size_t kOpenFileLimit = 9;

  // `loadedVersions` answers the versions of the owner's slots in slot order (0 for an
  // empty slot).
  PackageManager(MapVersionRegistry& registry,
                 std::function<std::vector<uint32_t>()> loadedVersions);
  ~PackageManager();
  PackageManager(const PackageManager&) = delete;
  PackageManager& operator=(const PackageManager&) = delete;

  // Forgets every package and scans the package folders of the loaded versions again.
  void reloadAll();

  // Installs the download in `sourceFolder` into the current data folder's package folder
  // of `version`: name + ".tsm", ".vxi", ".vxi.dat" moved (copied when moveFlag is not 1),
  // name + ".txg" always moved into the textures folder and loaded into the texture package
  // registry when it exists, and the folders "L4" to "L7" copied there (regular files and
  // folders only) and removed from the source. After a file was placed, a loaded version is
  // rescanned; a version that is not loaded is made loaded through `reloadMapVersions`,
  // which must stop every reader of the map version slots around MapAccess's reload.
  //
  // A name that is not one plain path component, or a version whose decimal text is not an
  // eight-digit folder name, gives kPackageNothingInstalled and touches no file.
  int installPackage(uint32_t version, const std::string& sourceFolder, int moveFlag,
                     const std::string& name, const std::function<void()>& reloadMapVersions);
  // Removes name + ".tsm", ".vxi" and ".vxi.dat" from the package folders of every loaded
  // version in every data folder, then rescans. True when any file was removed. A name that
  // is not one plain path component removes nothing and gives false.
  bool deletePackage(const std::string& name);
  // Replaces the list with {name, version, ".tsm" size} of every package; true.
  bool listPackages(std::vector<VXPackage>& packages);

  // Tile key: id << 2 | kind. The first package of the version that answers.
  bool hasTile(uint32_t version, uint32_t key);
  DecodedTile getTile(uint32_t version, uint32_t key, uint32_t decodeFlags);
  // The field of the text bucket from the first package of the version that holds the
  // bucket. The buffer form copies at most bufferSize - 1 bytes and a terminating zero (an
  // empty text when none is found).
  bool readText(uint32_t version, int32_t bucket, int32_t field, char* buffer, size_t bufferSize);
  bool readText(uint32_t version, int32_t bucket, int32_t field, std::string& text);
  // The version of the first package, over the loaded versions in slot order, whose name
  // equals `name` ignoring case, with that package's folder (ending in "/"); 0 when none.
  uint32_t findTextIndex(const std::string& name, std::string& folder);

  // The open-file limit, called by a package that holds its own lock: marks it used and
  // reopens its file when the limit closed it.
  void touch(MapPackage& package);
  // With a package (whose lock the caller holds): drops its entry and closes its file.
  // Without one: closes the least recently used file that can be closed at once.
  void closeFile(MapPackage* package);

  // "<current data folder><version>/": where cache copies of package tiles go.
  std::string versionFolder(uint32_t version);

  // True for one plain path component: not empty, not "." or "..", no "/" and no NUL.
  static bool isPlainPackageName(const std::string& name);
  // True for a version whose decimal text is an eight-digit folder name.
  static bool isInstallableVersion(uint32_t version);

 private:
  void scanFolder(const std::string& dataFolder);
  // Under the open-file mutex: closes the least recently used file other than `keep` whose
  // package lock is free; false when none could be closed.
  bool closeLeastRecentlyUsedLocked(const MapPackage* keep);
  bool isLoaded(uint32_t version);

  std::mutex openFilesMutex_;
  // Package to its last use, counted by useCounter_; under openFilesMutex_.
  std::map<MapPackage*, uint64_t> openFiles_;
  uint64_t useCounter_ = 0;
  std::string rootPath_;
  std::unordered_map<uint32_t, std::vector<std::unique_ptr<MapPackage>>> versions_;
  mutable std::shared_mutex lock_;
  MapVersionRegistry& registry_;
  std::function<std::vector<uint32_t>()> loadedVersions_;
};
