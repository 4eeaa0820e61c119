#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/data/packages/TxgPackageInfo.h"

// A tile found in a texture package: the file and where its ".txp" bytes lie.
struct TxgTileLocation {
  std::string path;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The process-wide registry of loaded texture packages. The world texture loader creates
// it at engine start and asks it for tiles; the package manager loads newly installed
// packages into it. The registry's mutex guards the folder and the list only: tile bytes
// are read after it is released, from the file opened for that read.
class TxgPackageInfoWrapper {
 public:
  // Creates the registry when it does not exist yet; it then lives until process exit.
  static void ensureCreated();
  // The registry, or none before ensureCreated.
  static std::shared_ptr<TxgPackageInfoWrapper> instance();

  // Stores the folder (ending in "/"), then loads folder + name + ".txg", or every ".txg"
  // of the folder when the name is empty. A loaded file replaces an older copy of the same
  // path, which goes even when the new read fails; a file that fails is skipped silently.
  void loadPackage(const std::string& folder, const std::string& name);
  // Drops the package loaded from exactly that path; false when none was.
  bool removePackage(const std::string& path);

  // The first package, in load order, whose index holds the key and whose region meets
  // the tile.
  bool findTile(const TxgTileKey& key, TxgTileLocation& location);
  // The tile's ".txp" bytes; false when no package holds it or its file cannot be read.
  bool readTile(const TxgTileKey& key, std::vector<uint8_t>& bytes);

  std::string folder();
  std::vector<std::string> loadedPaths();

 private:
  void loadFileLocked(const std::string& path);
  bool removePackageLocked(const std::string& path);

  std::mutex mutex_;
  std::string folder_;
  std::vector<std::unique_ptr<TxgPackageInfo>> packages_;
};
