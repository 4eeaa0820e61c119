/*
 * Resolves a package's type text and language names, and follows its parent and child codes
 * through the catalog's code index.
 */
#include "maptools/catalog/TSTPackage.h"

#include <array>
#include <utility>

#include "maptools/catalog/TSTMapsObject.h"

std::uint32_t TSTPackage::packageTypeForString(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 5> kTypes{{
      {"country", TSTPackageTypeCountry},
      {"city", TSTPackageTypeCity},
      {"continent", TSTPackageTypeContinent},
      {"region", TSTPackageTypeRegion},
      {"state", TSTPackageTypeState},
  }};
  for (const auto& [name, type] : kTypes) {
    if (name == text) {
      return type;
    }
  }
  // Unknown text falls back to country instead of failing.
  return TSTPackageTypeCountry;
}

std::optional<std::string> TSTPackage::nameForLanguageCode(std::string_view code) const {
  for (const auto& language : languages_) {
    // An absent code compares unequal, so such entries are passed over.
    if (language != nullptr && language->lngCode() == code) {
      return language->tlName();
    }
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<TSTPackage>> TSTPackage::childObjects() const {
  std::vector<std::shared_ptr<TSTPackage>> children;
  const auto catalog = mapsObject();
  // If the catalog is already gone, or there are no child codes, the result is an empty list.
  if (catalog == nullptr || !childCodes_) {
    return children;
  }
  for (const std::string& code : *childCodes_) {
    // Each code is looked up in turn, so a duplicate code gives the same package twice.
    if (auto child = catalog->packageForCode(code)) {
      children.push_back(std::move(child));
    }
  }
  return children;
}

std::shared_ptr<TSTPackage> TSTPackage::parentObject() const {
  const auto catalog = mapsObject();
  if (catalog == nullptr || !parentCode_) {
    return nullptr;
  }
  return catalog->packageForCode(*parentCode_);
}

void TSTPackage::addChildCode(std::string code) {
  if (!childCodes_) {
    childCodes_.emplace();
  }
  childCodes_->push_back(std::move(code));
}
