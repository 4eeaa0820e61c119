/*
 * Stands in for the package kit with fixed answers. For a code it builds the map, texture and
 * name-browser addresses under kPrefix, each ending in kQuery, and it answers every map file check
 * with validates. Both overrides hold mutex while they append to infoRequests or validated, so a
 * test can later read which codes and paths were asked about, and in what order.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "maptools/download/TSTPackageKit.h"

// A map kit for the download tools that answers addresses of a fixed host and records
// every question; its map file check answers `validates`.
class RecordingKit : public TSTPackageKit {
 public:
  static constexpr const char* kPrefix = "http://maps.test/vxemaps/versioned/full/v1/20150413";
  static constexpr const char* kQuery = "?osName=package&uid=package";

  std::shared_ptr<TSMapPackageDownloadInfo> downloadInfoForPackageWithCode(
      const std::optional<std::string>& code) override {
    std::lock_guard lock(mutex);
    infoRequests.push_back(code.value_or("(none)"));
    if (!code) {
      return nullptr;
    }
    auto info = std::make_shared<TSMapPackageDownloadInfo>();
    info->setMapURL(std::string(kPrefix) + "/package/" + *code + ".tsm" + kQuery);
    info->setTextureURL(std::string(kPrefix) + "/package/textures/" + *code + ".txg" + kQuery);
    info->setNamebrowserFilesURL(std::string(kPrefix) + "/package/nb_files/" + *code + ".zip" +
                                 kQuery);
    return info;
  }

  bool validateMapFileAtPath(const std::string& path) override {
    std::lock_guard lock(mutex);
    validated.push_back(path);
    return validates;
  }

  std::mutex mutex;
  std::vector<std::string> infoRequests;
  std::vector<std::string> validated;
  bool validates = true;
};
