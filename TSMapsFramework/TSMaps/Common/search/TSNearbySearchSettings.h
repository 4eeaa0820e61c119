#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/location/Location.h"

// A search for places and streets around a position.
class TSNearbySearchSettings {
 public:
  static std::shared_ptr<TSNearbySearchSettings> nearbySearchSettings() {
    return std::make_shared<TSNearbySearchSettings>();
  }

  const platform::Location& coordinate() const { return coordinate_; }
  void setCoordinate(platform::Location value) { coordinate_ = std::move(value); }
  uint32_t radius() const { return radius_; }
  void setRadius(uint32_t value) { radius_ = value; }
  const std::string& searchTerm() const { return searchTerm_; }
  void setSearchTerm(std::string value) { searchTerm_ = std::move(value); }
  // 1 searches offline; 0 and 2 online.
  int searchMode() const { return searchMode_; }
  void setSearchMode(int value) { searchMode_ = value; }
  // 0 places, 1 streets, 2 both; any other value keeps the engine's default (both).
  int searchType() const { return searchType_; }
  void setSearchType(int value) { searchType_ = value; }
  // 1 sorts, 0 does not; any other value keeps the engine's default.
  int searchResultSortType() const { return searchResultSortType_; }
  void setSearchResultSortType(int value) { searchResultSortType_ = value; }
  // Place categories: a number above 9 is a category, 0 to 9 a main category standing for all of
  // its categories.
  const std::vector<long>& searchCategories() const { return searchCategories_; }
  void setSearchCategories(std::vector<long> value) { searchCategories_ = std::move(value); }

 private:
  platform::Location coordinate_{};
  uint32_t radius_ = 0;
  std::string searchTerm_{};
  int searchMode_ = 0;
  int searchType_ = 0;
  int searchResultSortType_ = 1;
  std::vector<long> searchCategories_{};
};
