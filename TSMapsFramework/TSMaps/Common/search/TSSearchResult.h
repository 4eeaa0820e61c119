#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/search/TSSearchResultParent.h"
#include "platform/location/Location.h"

// One search result: a street, a place, an address or a provider's venue.
class TSSearchResult {
 public:
  static std::shared_ptr<TSSearchResult> searchResult();
  virtual ~TSSearchResult() = default;

  // The engine's result type; 9 is a place with a category.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  uint64_t identifier() const { return identifier_; }
  void setIdentifier(uint64_t identifier) { identifier_ = identifier; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Its country, state, city, street and the like, in the engine's order.
  const std::vector<std::shared_ptr<TSSearchResultParent>>& parentSearchResults() const {
    return parentSearchResults_;
  }
  void setParentSearchResults(std::vector<std::shared_ptr<TSSearchResultParent>> parents) {
    parentSearchResults_ = std::move(parents);
  }
  const platform::Location& coordinate() const { return coordinate_; }
  void setCoordinate(platform::Location coordinate) { coordinate_ = coordinate; }
  int category() const { return category_; }
  void setCategory(int category) { category_ = category; }
  int mainCategory() const { return mainCategory_; }
  void setMainCategory(int mainCategory) { mainCategory_ = mainCategory; }
  // The installed package the result comes from; none until set.
  const std::optional<std::string>& offlinePackageCode() const { return offlinePackageCode_; }
  void setOfflinePackageCode(std::optional<std::string> code) {
    offlinePackageCode_ = std::move(code);
  }
  int textureID() const { return textureID_; }
  void setTextureID(int textureID) { textureID_ = textureID; }

  std::string description() const;

 private:
  int type_ = 0;
  uint64_t identifier_ = 0;
  std::string name_;
  std::vector<std::shared_ptr<TSSearchResultParent>> parentSearchResults_;
  platform::Location coordinate_;
  int category_ = 0;
  int mainCategory_ = 0;
  std::optional<std::string> offlinePackageCode_;
  int textureID_ = 0;
};
