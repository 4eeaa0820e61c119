// Feeds the same bytes, as a file, to every reader of the router's text configuration:
// a speed profile, a countries file, a whole profile folder, a route-cost parameter file
// and the map's routing switches. Nothing may crash, and whatever a reader accepts must
// be a value the router can compute with.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/router/config/CRoutingParameters.h"
#include "shared/vxcc/router/config/CRoutingProfile.h"
#include "shared/vxcc/router/config/CRoutingProfilesManager.h"
#include "shared/vxcc/router/config/ConfigLineScanner.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"

namespace {

// Aborts instead of returning, so the fuzzer records the input as a crash; the message names the
// property that broke.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "router configuration property broken: %s\n", what);
  std::abort();
}

// One folder for the whole run, removed when the process ends.
class ScratchFolder {
 public:
  // mkdtemp fills in the trailing XXXXXX in place, so the pattern string becomes the path of the
  // folder it created; without a folder no input could be written, so the run stops.
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ypk-router-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      fail("no scratch folder");
    }
    path_ = pattern;
  }
  // The error_code overload keeps remove_all from throwing while the process ends; a folder that
  // cannot be removed is simply left behind.
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The function-local static creates the folder on the first input, shares it with every later
// input, and destroys it at exit.
const std::string& scratch() {
  static const ScratchFolder folder;
  return folder.path();
}

// Four entries, the first one empty; checkCountryList accepts only DE, FR and MC back, so an empty
// code read from the input also fails.
const std::vector<std::string> kCountries{"", "DE", "FR", "MC"};

// The reader may refuse the input with the reading error status, but it may return no other
// status; the speeds are checked in both cases, so a refused read must not leave a bad factor
// behind either.
void checkProfile(const std::string& folder) {
  CRoutingProfile profile;
  const RouteStatus status = profile.read(folder, "input.txt");
  if (status != eSUCCESS && status != eFAILED_READING_ROUTING_PROFILES) {
    fail("profile status");
  }
  for (const auto& [id, factors] : profile.speeds()) {
    for (const float factor : factors) {
      if (!isNonNegativeFinite(factor)) {
        fail("profile factor");
      }
    }
  }
}

// The return value of readCountryList is ignored; only the codes it placed in the vector are held
// to the three non-empty entries of kCountries.
void checkCountryList(const std::string& folder) {
  CRoutingProfilesManager manager;
  if (manager.setCountries(kCountries) != eSUCCESS) {
    fail("country list refused");
  }
  std::vector<std::string> codes;
  manager.readCountryList(folder + "/input.txt", codes);
  for (const std::string& code : codes) {
    if (code != "DE" && code != "FR" && code != "MC") {
      fail("a code the map does not have");
    }
  }
}

// The same bytes stand for the default profile, a country profile, a _G profile and a _G countries
// file, so one load meets the input in every role at once.
void checkProfileFolder(const std::string& folder, const std::uint8_t* data, std::size_t size) {
  const std::string profiles = folder + "/profiles";
  for (const char* name : {"tsRoutingProfileDefault.txt", "tsRoutingProfile_MC.txt",
                           "tsRoutingProfile_G.txt", "tsCountries_G.txt"}) {
    writeFile(profiles + "/" + name, data, size);
  }
  CRoutingProfilesManager manager;
  if (manager.load(profiles, kCountries) != eSUCCESS) {
    // A refused load must report itself as not loaded and keep no profiles.
    if (manager.loaded() || !manager.profiles().empty()) {
      fail("a failed load kept profiles");
    }
    return;
  }
  // An accepted load maps each entry of kCountries to a profile index (four here, the empty code
  // included), and each index must point inside profiles().
  if (manager.profileOfCountry().size() != kCountries.size()) {
    fail("profile table size");
  }
  for (const int32_t index : manager.profileOfCountry()) {
    if (index < 0 || static_cast<std::size_t>(index) >= manager.profiles().size()) {
      fail("profile index");
    }
  }
}

// A refused file is not checked further; an accepted one must give non-negative finite speeds,
// slope factors and scalars, and barriers whose mode lies from kBarrierRide to kBarrierCarry with
// no negative seconds.
void checkParameters(const std::string& folder) {
  CRoutingParameters parameters(folder, "input.txt");
  if (parameters.read() != eSUCCESS) {
    return;
  }
  for (const auto& [id, values] : parameters.speeds) {
    for (const float value : values) {
      if (!isNonNegativeFinite(value)) {
        fail("parameter speed");
      }
    }
  }
  for (const BarrierCost& barrier : parameters.barriers) {
    if (barrier.mode < kBarrierRide || barrier.mode > kBarrierCarry || barrier.seconds < 0 ||
        barrier.avoidedSeconds < 0) {
      fail("barrier");
    }
  }
  // Looping over pointers lets both slope vectors share one check without copying them.
  for (const auto* factors : {&parameters.slopeFactors, &parameters.slopeValues}) {
    for (const float factor : *factors) {
      if (!isNonNegativeFinite(factor)) {
        fail("slope factor");
      }
    }
  }
  for (const float factor :
       {parameters.bicycleQuietMajorRoadFactor, parameters.bicycleQuietMediumRoadFactor,
        parameters.bicycleQuietPathFactor, parameters.bicycleDelayPerStep,
        parameters.avoidFerriesPenaltyFactor, parameters.bicycleScalingSpeed}) {
    if (!isNonNegativeFinite(factor)) {
      fail("scalar parameter");
    }
  }
}

void checkSwitches(const std::string& folder) {
  MapSpecificConfig config;
  const RouteStatus status = config.read(folder, "input.txt");
  if (status != eSUCCESS && status != eRESOURCE_FILE_MISSING) {
    fail("switches status");
  }
  // A redirect to a name holding a slash, or to "..", could reach outside the folder, so either
  // one aborts.
  if (config.fileName.find('/') != std::string::npos || config.fileName == "..") {
    fail("a redirect left the folder");
  }
}

}  // namespace

// Each input overwrites the same input.txt in the shared folder, and then every reader runs
// against it in turn.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = scratch();
  if (!writeFile(folder + "/input.txt", data, size)) {
    fail("scratch file not written");
  }
  checkProfile(folder);
  checkCountryList(folder);
  checkProfileFolder(folder, data, size);
  checkParameters(folder);
  checkSwitches(folder);
  return 0;
}
