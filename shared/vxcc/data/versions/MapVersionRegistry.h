#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct VXInitParameters;

// Knows the folders all map data lives in: up to three data folders, each holding
// dated version folders ("<data folder>v1/<8-digit version>/" with "cache/", "meta/"
// and "package/"), the map version list and the textures, plus a read-only root it
// seeds from. Every path it hands out ends in "/".
class MapVersionRegistry {
 public:
  static constexpr const char* kDefaultVersionFileName = "version.txt";

  // The engine's registry, created on first use and never destroyed. Tests build
  // their own instances.
  static MapVersionRegistry& engineInstance();

  MapVersionRegistry() = default;
  MapVersionRegistry(const MapVersionRegistry&) = delete;
  MapVersionRegistry& operator=(const MapVersionRegistry&) = delete;

  // Set-up from the start parameters, at each engine start: the version file name, the
  // root ("<preinstalled maps>/v1/") and the data folders, whose "textures/v1/" folders are
  // created; the folders of an earlier start are forgotten; the smallest configured index
  // becomes current. Then the root's meta folders are copied into the current data folder.
  void init(const std::string& versionFileName, const VXInitParameters& parameters);

  std::string getCurrentDataFolder();
  std::string getDataFolder(int index);
  std::vector<std::string> listDataFolders();
  std::string getRootPath();
  std::string getVersionFileName();
  std::string getVersionPath(uint32_t version);
  std::string getCachePath(uint32_t version);
  std::string getMetaPath(uint32_t version);
  std::string getPackagePath(uint32_t version);
  std::string getTexturesPath();

  // The version's cache, meta and package folders (not for version 0), and always
  // the textures folder.
  void createVersionFolders(uint32_t version);
  // Creates "<folder>/" and its "textures/v1/"; answers the folder with its "/".
  static std::string createTexturesFolder(const std::string& folder);
  // Versions present under `path` (names of exactly eight digits), newest first.
  static std::vector<uint32_t> listVersionFolders(const std::string& path);
  // Copies the fixed meta files; an empty copy is logged.
  static void copyMetaFiles(const std::string& sourceFolder, const std::string& targetFolder);

  void copyVersionToDataFolders(uint32_t version);
  void copyMetaFileToDataFolders(uint32_t version, const std::string& fileName);
  void seedVersionFile();

 private:
  std::string currentDataFolderLocked() const;
  void seedMetaFolders();

  std::mutex mutex_;
  std::string versionFileName_;
  int currentIndex_ = -1;
  std::map<int, std::string> dataFolders_;
  std::string rootPath_;
};

// The version folder name: the version in exactly eight decimal digits.
std::string versionFolderName(uint32_t version);

// "cache/<tile id>.spt|.rng|.sng" for a tile key (tile id * 4 + kind 0, 1 or 2).
std::string tileCacheFilePath(uint32_t tileKey);

// Moves an older undated layout under `folder` (ending in "/") into
// "<folder>v1/<dated folder>/", as named by its "meta/version.txt".
void migrateLegacyDataLayout(const std::string& folder);
