#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/router/config/CRoutingProfile.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

// The speed profiles of one folder: the default profile and the country profiles, and for
// every country of the map the profile that applies there. Used by one solver's thread.
class CRoutingProfilesManager {
 public:
  // Reads every profile of the folder for the map's country list (entry 0 the empty
  // string). 0, or the first failure (10, 20, 27-31) with the manager left empty.
  RouteStatus load(const std::string& folder, const std::vector<std::string>& countries);

  // 0, or 10 when the list is empty, does not begin with the empty string, or repeats a
  // code.
  RouteStatus setCountries(const std::vector<std::string>& countries);

  // Appends the codes of a countries file to out: 0 (also for a file that cannot be
  // opened), 10 before the country list is set, 31 for a code the map does not have, 27
  // for a file over the size cap.
  RouteStatus readCountryList(const std::string& path, std::vector<std::string>& out) const;

  bool loaded() const { return loaded_; }
  // Entry 0 is the default profile.
  const std::vector<std::unique_ptr<CRoutingProfile>>& profiles() const { return profiles_; }
  // The index into profiles() for every position of the country list.
  const std::vector<int32_t>& profileOfCountry() const { return profileOfCountry_; }

 private:
  RouteStatus loadProfiles(const std::string& folder);
  RouteStatus addCountryProfile(const std::string& folder, const std::string& name);
  RouteStatus checkConsistency() const;
  void clear();

  bool loaded_ = false;
  // Country code to its position in the country list (1..n).
  std::map<std::string, int32_t> countryIndex_;
  std::vector<std::unique_ptr<CRoutingProfile>> profiles_;
  std::vector<int32_t> profileOfCountry_;
};
