#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "TSMapsFramework/TSMaps/Service/TSMapPackageDownloadInfo.h"
#include "maptools/catalog/KVCBaseObject.h"
#include "maptools/catalog/TSTPackage.h"
#include "maptools/download/TSTDownloadType.h"
#include "maptools/download/TSTFileType.h"
#include "maptools/download/TSTMapRegionDetailsHelper.h"

// A download item: one map package of the catalog with its names, type, kind of
// download and region details. After the item is handed to the download manager only
// the flags of its download state change. Its JSON form (objectToJson) is how pending
// items are stored; `package` is not part of it.
class TSTDownloadObjectHelper : public KVCBaseObject, public KVCClass<TSTDownloadObjectHelper> {
 public:
  // The languages of the name fields "name_en" ... "name_pl".
  static constexpr std::array<std::string_view, 14> kNameLanguages{
      "en", "de", "es", "fr", "it", "ro", "ru", "hu", "nl", "tr", "pt", "sv", "da", "pl"};

  static const KVCClassInfo& kvcClassInfo();
  const KVCClassInfo& kvcClass() const override { return kvcClassInfo(); }

  // ---- Class operations.
  // None without a package.
  static std::shared_ptr<TSTDownloadObjectHelper> downloadObjectHelperWithTSTPackage(
      const std::shared_ptr<TSTPackage>& package);
  // Whether the item's details hold the link of that file; NO for other file types.
  static bool linkAvailableForDownloadHelper(const TSTDownloadObjectHelper& item,
                                             std::uint32_t fileType);
  // The download address of that file from the map kit, whether or not the item links it;
  // none for other file types.
  static std::optional<std::string> downloadHelper(const TSTDownloadObjectHelper& item,
                                                   std::uint32_t fileType);
  // The kit's addresses of the package; for a custom item each whole "package" segment
  // of their paths becomes "custom-packages".
  static std::shared_ptr<TSMapPackageDownloadInfo> formattedMapPackageDownloadInfoForCountryCode(
      const std::optional<std::string>& code, const TSTDownloadObjectHelper& item);
  // "osName" (the system name without blanks), "osVer", "appName", "appVer" and "uid".
  static std::map<std::string, std::string> urlAuthenticationHeaders();
  // Those as a query: keys sorted, each key and value percent-encoded as UTF-8.
  static std::string urlParameters();
  static std::string queryStringFromParameters(const std::map<std::string, std::string>& parameters);

  // ---- Instance operations.
  // New download state flags from the links: a file without a link counts as downloaded.
  void initDownloadState();
  std::optional<std::string> getCode() const;
  std::int64_t getTotalSize() const;
  bool finishedDownloading() const;
  bool isFullyDownloaded() const;
  bool isFullyUnzipped() const;
  // The text comparison of the other item's code with this item's (0 when equal).
  int compare(const TSTDownloadObjectHelper& other) const;
  // The name in the current language, which is English.
  std::optional<std::string> mapRegionHelperNameForCurrentLanguage() const;
  std::string description() const;

  // The name field of a language of kNameLanguages; none for other codes.
  std::optional<std::string> name(std::string_view language) const;
  // False (and nothing stored) for a code that names no name field.
  bool setName(std::string_view language, std::optional<std::string> name);
  std::optional<std::string> name_en() const { return name("en"); }
  std::optional<std::int64_t> isInstalled() const { return isInstalled_; }
  void setIsInstalled(std::optional<std::int64_t> installed) { isInstalled_ = installed; }
  std::optional<std::int64_t> type() const { return type_; }
  void setType(std::optional<std::int64_t> type) { type_ = type; }
  std::uint32_t downloadType() const { return downloadType_; }
  void setDownloadType(std::uint32_t type) { downloadType_ = type; }
  const std::shared_ptr<TSTMapRegionDetailsHelper>& details() const { return details_; }
  void setDetails(std::shared_ptr<TSTMapRegionDetailsHelper> details) {
    details_ = std::move(details);
  }
  const std::shared_ptr<TSTPackage>& package() const { return package_; }
  void setPackage(std::shared_ptr<TSTPackage> package) { package_ = std::move(package); }
  bool isCustom() const { return custom_; }
  void setCustom(bool custom) { custom_ = custom; }

 private:
  std::array<std::optional<std::string>, kNameLanguages.size()> names_;
  std::optional<std::int64_t> isInstalled_;
  std::optional<std::int64_t> type_;
  std::uint32_t downloadType_ = TSTDownloadTypeMapPackage;
  std::shared_ptr<TSTMapRegionDetailsHelper> details_;
  std::shared_ptr<TSTPackage> package_;
  bool custom_ = false;
};
