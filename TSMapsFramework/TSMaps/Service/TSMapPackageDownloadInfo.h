#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a package's files are downloaded from.
class TSMapPackageDownloadInfo {
 public:
  const std::optional<std::string>& mapURL() const { return mapURL_; }
  void setMapURL(std::optional<std::string> url) { mapURL_ = std::move(url); }
  const std::optional<std::string>& textureURL() const { return textureURL_; }
  void setTextureURL(std::optional<std::string> url) { textureURL_ = std::move(url); }
  // A zip archive of the two name-browser files.
  const std::optional<std::string>& namebrowserFilesURL() const { return namebrowserFilesURL_; }
  void setNamebrowserFilesURL(std::optional<std::string> url) {
    namebrowserFilesURL_ = std::move(url);
  }
  // The ".vxi" file, then the ".vxi.dat" file, each on its own; empty until set.
  const std::vector<std::string>& unarchivedNamebrowserFileURLs() const {
    return unarchivedNamebrowserFileURLs_;
  }
  void setUnarchivedNamebrowserFileURLs(std::vector<std::string> urls) {
    unarchivedNamebrowserFileURLs_ = std::move(urls);
  }

 private:
  std::optional<std::string> mapURL_;
  std::optional<std::string> textureURL_;
  std::optional<std::string> namebrowserFilesURL_;
  std::vector<std::string> unarchivedNamebrowserFileURLs_;
};
