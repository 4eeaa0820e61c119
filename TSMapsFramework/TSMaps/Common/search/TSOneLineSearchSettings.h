#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/location/Location.h"

// A search for a free text near a position.
class TSOneLineSearchSettings {
 public:
  static std::shared_ptr<TSOneLineSearchSettings> oneLineSearchSettings() {
    return std::make_shared<TSOneLineSearchSettings>();
  }

  // 1 searches offline; 0 and 2 online.
  int searchMode() const { return searchMode_; }
  void setSearchMode(int value) { searchMode_ = value; }
  // 2 asks the engine for geocoder 2, anything else for 1 (4 when the map detail level is 2).
  int geocoderType() const { return geocoderType_; }
  void setGeocoderType(int value) { geocoderType_ = value; }
  // The installed package to search; empty searches them all.
  const std::string& countryCode() const { return countryCode_; }
  void setCountryCode(std::string value) { countryCode_ = std::move(value); }
  const std::string& searchTerm() const { return searchTerm_; }
  void setSearchTerm(std::string value) { searchTerm_ = std::move(value); }
  const platform::Location& coordinate() const { return coordinate_; }
  void setCoordinate(platform::Location value) { coordinate_ = std::move(value); }

 private:
  int searchMode_ = 0;
  int geocoderType_ = 1;
  std::string countryCode_{};
  std::string searchTerm_{};
  platform::Location coordinate_{};
};
