/*
 * Lays out map data on disk and tracks the data folders. The preinstalled root and each data
 * folder hold a "v1/" tree with one eight-digit folder per map version (cache, meta, package) and
 * a shared textures folder. init records the folders under mutex_, picks the current one, then
 * copies preinstalled meta files into it. The path getters build every path from the current
 * folder, and the copy methods spread a version's meta files and the version list from the current
 * folder to the others. Free functions name version folders and cache files and move an older flat
 * layout into the versioned one.
 */
#include "shared/vxcc/data/versions/MapVersionRegistry.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

constexpr const char* kLayoutFolder = "v1/";
constexpr const char* kTexturesFolder = "textures/v1/";
constexpr const char* kMetaFileNames[] = {
    "roads", "shapes", "pois", "attributes", "elevations", "version.txt", "bikeAttributes"};
// Matches versionFolderName's zero padding, so only folders that function could have named are
// listed.
constexpr std::size_t kVersionDigits = 8;
// Only the start of an old "meta/version.txt" names its layout.
constexpr std::size_t kLegacyVersionBytes = 99;

bool isVersionFolderName(const std::string& name) {
  return name.size() == kVersionDigits &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when the copy left an empty target, which readers would take for no data.
bool copyLeftEmptyFile(const std::string& source, const std::string& target) {
  // The copy's own result is not consulted; only the target's size decides.
  copyFile(source, target);
  return fileSize(target) == 0;
}

// The layout name written in an old "meta/version.txt", or "" when it names none.
std::string legacyVersionText(const std::string& folder) {
  const std::string versionFile = folder + "meta/version.txt";
  FILE* file = std::fopen(versionFile.c_str(), "rb");
  if (file == nullptr) {
    // Without a version file, a folder holding both meta and cache directories is taken as the
    // "v4" layout.
    return isDirectory(folder + "meta") && isDirectory(folder + "cache") ? "v4" : "";
  }
  char bytes[kLegacyVersionBytes];
  const std::size_t length = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  const std::string text(bytes, length);
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    return "";
  }
  std::size_t end = equals + 1;
  // The name runs from just after the first '=' to the next blank, within the first 99 bytes.
  // "version=v8.1\n" gives "v8.1", while "version= v8.1" gives "".
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) {
    ++end;
  }
  return text.substr(equals + 1, end - equals - 1);
}

const char* datedFolderOf(const std::string& versionText) {
  static constexpr const char* kLayouts[][2] = {
      {"v4", "20121017/"},   {"v7.4", "20130123/"}, {"v7.6", "20130313/"},
      {"v8.1", "20130417/"}, {"v8.2", "20130515/"}, {"v8.3", "20130703/"},
  };
  // An unknown or empty name gives nullptr, which makes migration do nothing.
  for (const auto& layout : kLayouts) {
    if (versionText == layout[0]) {
      return layout[1];
    }
  }
  return nullptr;
}

// A folder that cannot be renamed (another device, a target already there) is moved
// entry by entry; what still fails stays where it was.
void moveLegacyFolder(const std::string& source, const std::string& targetParent,
                      const std::string& name) {
  const bool folder = isDirectory(source);
  if (!folder && !isRegularFile(source)) {
    return;
  }
  const std::string target = targetParent + name;
  // A plain file whose move fails is left in place without a log.
  if (moveFile(source, target) || !folder) {
    return;
  }
  // targetParent always ends in '/', and that slash is cut before the parent directory is passed
  // on. The source is removed only after its entries have moved.
  if (moveDirectoryRecursive(source, targetParent.substr(0, targetParent.size() - 1)) &&
      removeRecursive(source)) {
    return;
  }
  engineLogError(EngineLogModule::Core, "Cannot move map data folder %s to %s", source.c_str(),
                 target.c_str());
}

}  // namespace

MapVersionRegistry& MapVersionRegistry::engineInstance() {
  // Allocated once and never freed, so it is never destroyed during exit.
  static MapVersionRegistry* registry = new MapVersionRegistry();
  return *registry;
}

std::string versionFolderName(uint32_t version) {
  char name[16];
  // Zero-padded to eight digits, so version 42 gives "00000042". Larger values print in full and
  // then fail isVersionFolderName.
  std::snprintf(name, sizeof name, "%08" PRIu32, version);
  return name;
}

std::string tileCacheFilePath(uint32_t tileKey) {
  static constexpr const char* kSuffixes[] = {".spt", ".rng", ".sng", ""};
  // The low two bits pick the suffix and the rest is the number. Key 13 gives 3 with suffix index
  // 1, so "cache/3.rng"; a key with both low bits set gets no suffix.
  return "cache/" + std::to_string(tileKey >> 2) + kSuffixes[tileKey & 3];
}

void MapVersionRegistry::init(const std::string& versionFileName,
                              const VXInitParameters& parameters) {
  {
    std::lock_guard lock(mutex_);
    versionFileName_ = versionFileName.empty() ? kDefaultVersionFileName : versionFileName;
    rootPath_ = ensureTrailingSlash(parameters.preinstalledMapsPath) + kLayoutFolder;
    dataFolders_.clear();
    // Keys are positions in dataPaths, so an empty entry leaves a gap instead of shifting the
    // indices of later folders.
    for (int index = 0; index < static_cast<int>(parameters.dataPaths.size()); ++index) {
      const std::string& folder = parameters.dataPaths[static_cast<std::size_t>(index)];
      if (folder.empty()) {
        continue;
      }
      dataFolders_[index] = createTexturesFolder(ensureTrailingSlash(folder) + kLayoutFolder);
    }
    // The first entry of dataFolders_ becomes current. -1 means there is none, and then every path
    // getter starts from an empty folder.
    currentIndex_ = dataFolders_.empty() ? -1 : dataFolders_.begin()->first;
  }
  // Called after the lock is released, because seedMetaFolders takes it again through getRootPath
  // and getCurrentDataFolder.
  seedMetaFolders();
}

void MapVersionRegistry::seedMetaFolders() {
  const std::string root = getRootPath();
  const std::string current = getCurrentDataFolder();
  // Each preinstalled version folder that has a meta folder gets a matching version meta folder in
  // the current data folder, filled with the listed meta files.
  for (uint32_t version : listVersionFolders(root)) {
    const std::string source = root + versionFolderName(version) + "/meta/";
    if (!isDirectory(source)) {
      continue;
    }
    const std::string target = current + versionFolderName(version) + "/meta/";
    makeDirRecursive(target);
    copyMetaFiles(source, target);
  }
}

std::string MapVersionRegistry::currentDataFolderLocked() const {
  const auto found = dataFolders_.find(currentIndex_);
  // Empty when currentIndex_ names no folder, as after an init with no non-empty data path.
  return found != dataFolders_.end() ? found->second : std::string();
}

std::string MapVersionRegistry::getCurrentDataFolder() {
  std::lock_guard lock(mutex_);
  return currentDataFolderLocked();
}

std::string MapVersionRegistry::getDataFolder(int index) {
  std::lock_guard lock(mutex_);
  const auto found = dataFolders_.find(index);
  return found != dataFolders_.end() ? found->second : std::string();
}

std::vector<std::string> MapVersionRegistry::listDataFolders() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> folders;
  for (const auto& entry : dataFolders_) {
    folders.push_back(entry.second);
  }
  return folders;
}

std::string MapVersionRegistry::getRootPath() {
  std::lock_guard lock(mutex_);
  return rootPath_;
}

std::string MapVersionRegistry::getVersionFileName() {
  std::lock_guard lock(mutex_);
  return versionFileName_;
}

std::string MapVersionRegistry::getVersionPath(uint32_t version) {
  std::lock_guard lock(mutex_);
  return currentDataFolderLocked() + versionFolderName(version) + "/";
}

std::string MapVersionRegistry::getCachePath(uint32_t version) {
  return getVersionPath(version) + "cache/";
}

std::string MapVersionRegistry::getMetaPath(uint32_t version) {
  return getVersionPath(version) + "meta/";
}

std::string MapVersionRegistry::getPackagePath(uint32_t version) {
  return getVersionPath(version) + "package/";
}

std::string MapVersionRegistry::getTexturesPath() {
  std::lock_guard lock(mutex_);
  return currentDataFolderLocked() + kTexturesFolder;
}

void MapVersionRegistry::createVersionFolders(uint32_t version) {
  std::lock_guard lock(mutex_);
  const std::string current = currentDataFolderLocked();
  // Version 0 creates no version folders, only the textures folder.
  if (version != 0) {
    const std::string versionPath = current + versionFolderName(version) + "/";
    makeDirRecursive(versionPath + "cache/");
    makeDirRecursive(versionPath + "meta/");
    makeDirRecursive(versionPath + "package/");
  }
  makeDirRecursive(current + kTexturesFolder);
}

std::string MapVersionRegistry::createTexturesFolder(const std::string& folder) {
  // Takes no lock, so init can call it while already holding mutex_.
  const std::string normalised = ensureTrailingSlash(folder);
  makeDirRecursive(normalised);
  makeDirRecursive(normalised + kTexturesFolder);
  return normalised;
}

std::vector<uint32_t> MapVersionRegistry::listVersionFolders(const std::string& path) {
  std::vector<std::string> names;
  listDirectory(path, names, ListDirectories);
  std::vector<uint32_t> versions;
  for (const std::string& name : names) {
    if (isVersionFolderName(name)) {
      versions.push_back(static_cast<uint32_t>(std::stoul(name)));
    }
  }
  // Sorted newest first; duplicates are adjacent after the sort, which lets unique remove them.
  std::sort(versions.begin(), versions.end(), std::greater<>());
  versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
  return versions;
}

void MapVersionRegistry::copyMetaFiles(const std::string& sourceFolder,
                                       const std::string& targetFolder) {
  for (const char* name : kMetaFileNames) {
    const std::string target = targetFolder + name;
    // An empty result is logged and the loop carries on with the remaining files.
    if (copyLeftEmptyFile(sourceFolder + name, target)) {
      engineLogError(EngineLogModule::Core, "Meta has zero file size: %s", target.c_str());
    }
  }
}

void MapVersionRegistry::copyVersionToDataFolders(uint32_t version) {
  std::lock_guard lock(mutex_);
  const std::string current = currentDataFolderLocked();
  const std::string source = current + versionFolderName(version) + "/meta/";
  // The current folder is the source, so it is skipped. Every other folder gets this version's
  // meta files and a copy of the version list at its top.
  for (const auto& [index, folder] : dataFolders_) {
    if (index == currentIndex_) {
      continue;
    }
    const std::string target = folder + versionFolderName(version) + "/meta/";
    makeDirRecursive(target);
    copyMetaFiles(source, target);
    makeDirRecursive(folder);
    const std::string listCopy = folder + versionFileName_;
    if (copyLeftEmptyFile(current + versionFileName_, listCopy)) {
      engineLogError(EngineLogModule::Core, "Version filename has zero file size: %s",
                     listCopy.c_str());
    }
  }
}

void MapVersionRegistry::copyMetaFileToDataFolders(uint32_t version, const std::string& fileName) {
  std::lock_guard lock(mutex_);
  const std::string meta = versionFolderName(version) + "/meta/";
  const std::string source = currentDataFolderLocked() + meta;
  for (const auto& [index, folder] : dataFolders_) {
    if (index == currentIndex_) {
      continue;
    }
    makeDirRecursive(folder + meta);
    copyFile(source + fileName, folder + meta + fileName);
    // version.txt is copied along with the named file on every call.
    copyFile(source + "version.txt", folder + meta + "version.txt");
  }
}

void MapVersionRegistry::seedVersionFile() {
  std::lock_guard lock(mutex_);
  const std::string target = currentDataFolderLocked() + versionFileName_;
  const std::string source = rootPath_ + versionFileName_;
  // Only fills a missing list; an existing list in the current folder is never replaced.
  if (!isRegularFile(target) && isRegularFile(source)) {
    copyFile(source, target);
  }
}

void migrateLegacyDataLayout(const std::string& folder) {
  // The layout name must be read first, because legacyVersionText looks inside folder/meta, which
  // is moved below.
  const char* dated = datedFolderOf(legacyVersionText(folder));
  if (dated == nullptr) {
    return;
  }
  const std::string layout = folder + kLayoutFolder;
  const std::string versionFolder = layout + dated;
  makeDirRecursive(versionFolder);
  // cache, meta and package go under the matching version folder, while textures goes directly
  // under v1/.
  moveLegacyFolder(folder + "cache", versionFolder, "cache");
  moveLegacyFolder(folder + "meta", versionFolder, "meta");
  moveLegacyFolder(folder + "package", versionFolder, "package");
  moveLegacyFolder(folder + "textures", layout, "textures");
}
