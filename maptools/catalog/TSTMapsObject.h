#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "maptools/catalog/TSTPackage.h"

// The map package catalog of one map data version, parsed from its JSON text. Lookups by
// code go through an index made when the packages are set, which keeps the first package
// of a code in catalog order. Made and read on one thread (the main thread).
class TSTMapsObject : public std::enable_shared_from_this<TSTMapsObject> {
 public:
  // Never none. Text that is not UTF-8 or JSON, or whose top level is not an object,
  // gives a catalog without versions or packages. Packages whose code is missing or is
  // not one plain path component are left out (the code names a download folder), with
  // one line on the device log.
  static std::shared_ptr<TSTMapsObject> convertFromJSON(std::string_view text);

  // The first package of the code in catalog order (case-sensitive), or none.
  std::shared_ptr<TSTPackage> packageForCode(const std::optional<std::string>& code) const;
  std::vector<std::shared_ptr<TSTPackage>> packagesForType(std::uint32_t type) const;

  const std::optional<std::string>& xmlVersion() const { return xmlVersion_; }
  void setXmlVersion(std::optional<std::string> version) { xmlVersion_ = std::move(version); }
  const std::optional<std::string>& version() const { return version_; }
  void setVersion(std::optional<std::string> version) { version_ = std::move(version); }
  const std::vector<std::shared_ptr<TSTPackage>>& packages() const { return packages_; }
  void setPackages(std::vector<std::shared_ptr<TSTPackage>> packages);

 private:
  std::optional<std::string> xmlVersion_;
  std::optional<std::string> version_;
  std::vector<std::shared_ptr<TSTPackage>> packages_;
  std::unordered_map<std::string, std::shared_ptr<TSTPackage>> byCode_;
};
