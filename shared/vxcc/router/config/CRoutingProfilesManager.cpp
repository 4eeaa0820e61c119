/*
 * Builds the table of speed profiles for one map folder and the country each profile applies to.
 * load runs three steps and clears everything on the first failure: setCountries indexes the map's
 * country list, loadProfiles reads the default profile into index 0 and then each country profile
 * file in sorted name order, and checkConsistency compares each profile's type count and id sum
 * with the default's. profileOfCountry_ starts at 0, the default profile, for every country. A
 * country profile file applies either to the country named in its file name or to every code
 * listed in a matching countries file.
 */
#include "shared/vxcc/router/config/CRoutingProfilesManager.h"

#include <algorithm>
#include <string_view>

#include "shared/vxcc/base/files/DirectoryIterator.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/config/RouterTextFile.h"

namespace {

constexpr std::string_view kProfilePrefix = "tsRoutingProfile_";
constexpr std::string_view kTextSuffix = ".txt";
// Country codes are two letters; a countries file is read in pieces one longer than a
// code with its CRLF end.
constexpr std::size_t kCountryPieceBytes = 4;

// The code of a country profile file name, or false for any other file.
bool profileCodeOf(std::string_view name, std::string& code) {
  // For example, "tsRoutingProfile_DE.txt" passes this check and the suffix check, and yields the
  // code "DE".
  if (name.substr(0, kProfilePrefix.size()) != kProfilePrefix) {
    return false;
  }
  const std::size_t suffix = name.find(kTextSuffix);
  // Only a ".txt" found first at the very end counts, so "tsRoutingProfile_a.txt.bak" is not a
  // profile.
  if (suffix == std::string_view::npos || suffix + kTextSuffix.size() != name.size()) {
    return false;
  }
  // The first '_' is the last byte of the prefix, so the code starts right after the prefix.
  const std::size_t codeStart = name.find('_') + 1;
  code.assign(name.substr(codeStart, suffix - codeStart));
  return true;
}

}  // namespace

RouteStatus CRoutingProfilesManager::setCountries(const std::vector<std::string>& countries) {
  countryIndex_.clear();
  profileOfCountry_.clear();
  loaded_ = false;
  // Entry 0 stands for no country and must be the empty string. Codes take positions 1 to n.
  if (countries.empty() || !countries.front().empty()) {
    return eINVALID_PARAMS;
  }
  for (std::size_t i = 1; i < countries.size(); ++i) {
    // A repeated code fails the whole list.
    if (!countryIndex_.emplace(countries[i], static_cast<int32_t>(i)).second) {
      countryIndex_.clear();
      return eINVALID_PARAMS;
    }
  }
  profileOfCountry_.assign(countries.size(), 0);
  // loaded_ is set here, before any profile is read, because readCountryList refuses to run until
  // the list is set.
  loaded_ = true;
  return eSUCCESS;
}

RouteStatus CRoutingProfilesManager::readCountryList(const std::string& path,
                                                     std::vector<std::string>& out) const {
  if (!loaded_) {
    return eINVALID_PARAMS;
  }
  RouterTextFile file;
  switch (file.open(path)) {
    case RouterTextFile::OpenResult::kMissing:
      return eSUCCESS;
    case RouterTextFile::OpenResult::kTooLarge:
      engineLogError(EngineLogModule::Router, "Countries file too large: %s", path.c_str());
      return eFAILED_READING_ROUTING_PROFILES;
    case RouterTextFile::OpenResult::kOpened:
      break;
  }
  std::string_view piece;
  // Each piece holds at most one code and its line end. For example, "DE\r\nFR\r\n" gives the
  // pieces "DE" and "FR", with the CR LF removed by the reader.
  while (file.nextPiece(kCountryPieceBytes, piece)) {
    // The reader drops line ends: an empty piece was a line end alone.
    if (piece.empty() || piece.front() == '\r') {
      continue;
    }
    // A code followed by a lone CR with no LF, such as at the end of the file, is cut down to its
    // two letters.
    if (piece.size() > 2 && piece[2] == '\r') {
      piece = piece.substr(0, 2);
    }
    const auto entry = countryIndex_.find(std::string(piece));
    if (entry == countryIndex_.end()) {
      return eINVALID_COUNTRY_CODE;
    }
    // Only keys of countryIndex_ are added, so a later countryIndex_.at on these codes finds them.
    out.push_back(entry->first);
  }
  return eSUCCESS;
}

RouteStatus CRoutingProfilesManager::load(const std::string& folder,
                                          const std::vector<std::string>& countries) {
  clear();
  RouteStatus status = setCountries(countries);
  if (status == eSUCCESS) {
    status = loadProfiles(folder);
  }
  if (status == eSUCCESS) {
    status = checkConsistency();
  }
  if (status != eSUCCESS) {
    clear();
  }
  return status;
}

RouteStatus CRoutingProfilesManager::loadProfiles(const std::string& folder) {
  profiles_.push_back(std::make_unique<CRoutingProfile>());
  // The fallback name is tried only when the first read fails, and that second read starts from an
  // empty profile again.
  RouteStatus status = profiles_.front()->read(folder, "tsRoutingProfileDefault.txt");
  if (status != eSUCCESS) {
    status = profiles_.front()->read(folder, "osmtypesDefault.txt");
  }
  if (status != eSUCCESS) {
    return status;
  }
  if (!isDirectory(folder)) {
    return eFAILED_READING_ROUTING_PROFILES;
  }
  // Sorted, so that a folder gives its profiles the same indexes on every device.
  std::vector<std::string> names;
  listDirectory(folder, names, ListRegularFiles);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Files are handled in sorted order, and the first failing file stops the load.
    status = addCountryProfile(folder, name);
    if (status != eSUCCESS) {
      return status;
    }
  }
  return eSUCCESS;
}

RouteStatus CRoutingProfilesManager::addCountryProfile(const std::string& folder,
                                                       const std::string& name) {
  std::string code;
  if (!profileCodeOf(name, code)) {
    // Files that are not country profiles are passed over without error.
    return eSUCCESS;
  }
  std::vector<std::string> applying;
  if (countryIndex_.count(code) != 0) {
    applying.push_back(code);
  } else {
    // A code that is not a country names a group: its countries come from the tsCountries file of
    // the same code. A missing countries file gives no countries, so the profile is then skipped.
    const RouteStatus status = readCountryList(folder + "/tsCountries_" + code + ".txt", applying);
    if (status != eSUCCESS) {
      return status;
    }
  }
  if (applying.empty()) {
    return eSUCCESS;
  }
  auto profile = std::make_unique<CRoutingProfile>();
  const RouteStatus status = profile->read(folder, name);
  if (status != eSUCCESS) {
    return status;
  }
  // The index is taken before the push, so it is at least 1 and never collides with the default at
  // 0.
  const auto index = static_cast<int32_t>(profiles_.size());
  profiles_.push_back(std::move(profile));
  for (const std::string& country : applying) {
    int32_t& applied = profileOfCountry_[static_cast<std::size_t>(countryIndex_.at(country))];
    // A country already mapped to a profile with an earlier file name fails the load rather than
    // being mapped twice.
    if (applied != 0) {
      return eCOUNTRY_PROFILE_DEFINED_MULTIPLE_TIMES;
    }
    applied = index;
  }
  return eSUCCESS;
}

RouteStatus CRoutingProfilesManager::checkConsistency() const {
  if (!loaded_ || profiles_.empty()) {
    return eNO_ROUTE_PROFILE;
  }
  const CRoutingProfile& standard = *profiles_.front();
  // A default whose distinct ids sum to 0 has no usable types to compare against, for example when
  // it has no "H:" lines.
  if (standard.typeIdSum() == 0) {
    return eINCONSISTENT_ROUTE_PROFILES;
  }
  for (const auto& profile : profiles_) {
    // The loop also visits the default itself, which always matches. A country profile with ids
    // {1, 2, 4} against a default with {1, 3, 3} passes the sum test but fails the count test.
    if (profile->typeIdSum() != standard.typeIdSum() ||
        profile->speeds().size() != standard.speeds().size()) {
      return eINCONSISTENT_ROUTE_PROFILES;
    }
  }
  return eSUCCESS;
}

void CRoutingProfilesManager::clear() {
  loaded_ = false;
  countryIndex_.clear();
  profiles_.clear();
  profileOfCountry_.clear();
}
