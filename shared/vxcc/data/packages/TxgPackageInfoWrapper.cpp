/*
 * Keeps the process-wide list of loaded texture packages and finds which file holds a tile. The
 * list is searched in load order. Loading a path first drops any package already loaded from it,
 * so each path appears at most once and a reloaded package moves to the end. mutex_ covers the
 * folder and the list, including the file reads done while loading. readTile copies only the path,
 * offset and length under it and reads the bytes afterwards.
 */
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"

#include <algorithm>
#include <cstdio>

#include "shared/vxcc/base/files/DirectoryIterator.h"

namespace {

std::mutex& creationMutex() {
  // Allocated once and never freed, so no static destructor ever runs on it.
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

// Never destroyed: the world texture loader may still hold it while the process exits.
std::shared_ptr<TxgPackageInfoWrapper>& registryHandle() {
  static auto* handle = new std::shared_ptr<TxgPackageInfoWrapper>();
  return *handle;
}

}  // namespace

void TxgPackageInfoWrapper::ensureCreated() {
  std::lock_guard lock(creationMutex());
  if (!registryHandle()) {
    registryHandle() = std::make_shared<TxgPackageInfoWrapper>();
  }
}

std::shared_ptr<TxgPackageInfoWrapper> TxgPackageInfoWrapper::instance() {
  std::lock_guard lock(creationMutex());
  // Returns a copy of the handle, so a caller keeps the registry alive while using it; the handle
  // is empty before ensureCreated.
  return registryHandle();
}

void TxgPackageInfoWrapper::loadPackage(const std::string& folder, const std::string& name) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
  if (!name.empty()) {
    loadFileLocked(folder + name + ".txg");
    return;
  }
  DirectoryIterator entries(folder, ".txg");
  std::string path;
  std::string entryName;
  while (entries.next(path, entryName)) {
    // Only the entry name is joined to the folder; the path filled in by next is not used.
    loadFileLocked(folder + entryName);
  }
}

void TxgPackageInfoWrapper::loadFileLocked(const std::string& path) {
  // Removing first means a failed read still drops the old copy, and a successful read appends
  // without ever duplicating a path.
  removePackageLocked(path);
  auto package = std::make_unique<TxgPackageInfo>();
  if (package->read(path)) {
    packages_.push_back(std::move(package));
  }
}

bool TxgPackageInfoWrapper::removePackage(const std::string& path) {
  std::lock_guard lock(mutex_);
  return removePackageLocked(path);
}

bool TxgPackageInfoWrapper::removePackageLocked(const std::string& path) {
  const auto found = std::find_if(packages_.begin(), packages_.end(),
                                  [&](const auto& package) { return package->path() == path; });
  if (found == packages_.end()) {
    return false;
  }
  packages_.erase(found);
  return true;
}

bool TxgPackageInfoWrapper::findTile(const TxgTileKey& key, TxgTileLocation& location) {
  std::lock_guard lock(mutex_);
  for (const auto& package : packages_) {
    TxgTileData data;
    if (package->find(key, data)) {
      // The path is copied out so it stays valid after the lock is released, even if the package
      // is then removed.
      location = {package->path(), data.offset, data.length};
      return true;
    }
  }
  return false;
}

bool TxgPackageInfoWrapper::readTile(const TxgTileKey& key, std::vector<uint8_t>& bytes) {
  TxgTileLocation location;
  if (!findTile(key, location)) {
    return false;
  }
  FILE* file = std::fopen(location.path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  // A zero length yields true with an empty vector; a failed seek or a short read clears the
  // vector.
  bytes.resize(location.length);
  const bool read = fseeko(file, static_cast<off_t>(location.offset), SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  if (!read) {
    bytes.clear();
  }
  return read;
}

std::string TxgPackageInfoWrapper::folder() {
  std::lock_guard lock(mutex_);
  return folder_;
}

std::vector<std::string> TxgPackageInfoWrapper::loadedPaths() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& package : packages_) {
    paths.push_back(package->path());
  }
  return paths;
}
