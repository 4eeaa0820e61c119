/*
 * Implements the kit's static helpers on fixed tables. Language numbers come from positions in
 * kLanguageCodes, and style names map through kStyleFiles onto a new default style. The exception
 * builders fill in fixed texts, and the bundle mismatch text reads the installed bundle's version
 * again on each call. The shared instance is created on first use.
 */
#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"

#include <array>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/setup/TSFrameworkVersion.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"

namespace {

// The order matters: the position plus one is the language number, so "en" is 1 and "tr" is 7.
// Reordering the entries changes what both converters return.
constexpr std::array<const char*, 7> kLanguageCodes = {"en", "de", "fr", "it", "es", "ru", "tr"};

struct StyleFiles {
  const char* name;
  const char* folder;
  const char* file;
};

// Each entry names a style and gives the resources folder and style file that mapViewStyleForName
// sets for it.
constexpr std::array<StyleFiles, 5> kStyleFiles = {{
    {"day", "DayStyle", "daystyle.json"},
    {"night", "NightStyle", "nightstyle.json"},
    {"lite", "LiteStyle", "litestyle.json"},
    {"bike", "BicycleStyle", "bicyclestyle.json"},
    {"outdoor", "OutdoorStyle", "outdoorstyle.json"},
}};

}  // namespace

TSAPIUtils& TSAPIUtils::sharedInstance() {
  // A function-local static is built once, on the first call, and C++ makes that first build
  // thread-safe.
  static TSAPIUtils utils;
  return utils;
}

std::string TSAPIUtils::resourceBundleVersion() {
  const auto bundle = openKitResourceBundle();
  if (!bundle) {
    return "Unknown";
  }
  // value_or also covers a bundle that opens but has no "Version" text.
  return bundle->infoString("Version").value_or("Unknown");
}

std::string TSAPIUtils::requiredBundleVersion() {
  const std::string version = kTSFrameworkVersion;
  const auto dot = version.find('.');
  // For "2.5.1" the dot is at 1 and substr(0, 3) gives "2.5". A version without a dot comes back
  // whole, and substr clamps when fewer than two characters follow the dot.
  return dot == std::string::npos ? version : version.substr(0, dot + 2);
}

TSKitException TSAPIUtils::missingBundleException() {
  return TSKitException("Missing Resources bundle", "TSMaps.bundle is not added to the project.");
}

TSKitException TSAPIUtils::incorrectBundleException() {
  // Reopens the bundle through resourceBundleVersion, so the found version is read when the
  // exception is built.
  return TSKitException("Incorrect resource bundle.",
                        "The required resource bundle version is " + requiredBundleVersion() +
                            ". Found version " + resourceBundleVersion() + ".");
}

TSKitException TSAPIUtils::mapStyleException() {
  return TSKitException("Missing map style",
                        "The selected map style does not exist at the given file path.");
}

TSKitException TSAPIUtils::advisorLanguageNotSetException() {
  return TSKitException("Invalid advisor language",
                        "Advisor language was not set. The TSRoutingService property "
                        "advisorConfigurationSettings has to be set.");
}

long TSAPIUtils::poiDisplayingOptionForOption(long option) {
  switch (option) {
    case 0:
      return 0;
    case 1:
      return 4;
    default:
      return 7;
  }
}

long TSAPIUtils::languageForTSMapLanguageString(const std::optional<std::string>& language) {
  if (language) {
    // The match is exact and case-sensitive, so "EN" is only 1 by way of the fallback.
    for (std::size_t i = 0; i < kLanguageCodes.size(); ++i) {
      if (*language == kLanguageCodes[i]) {
        return static_cast<long>(i) + 1;
      }
    }
  }
  return 1;
}

std::string TSAPIUtils::languageStringForTSMapLanguage(long language) {
  // Number 1 and anything below 2 or above 7 all end at "en", which is also what index 0 holds.
  if (language >= 2 && language <= static_cast<long>(kLanguageCodes.size())) {
    return kLanguageCodes[static_cast<std::size_t>(language) - 1];
  }
  return "en";
}

std::shared_ptr<TSMapViewStyle> TSAPIUtils::mapViewStyleForName(const std::string& name) {
  auto style = TSMapViewStyle::mapViewStyle();
  // The loop does not stop at the first match. The names differ, so at most one entry changes the
  // style.
  for (const StyleFiles& files : kStyleFiles) {
    if (name == files.name) {
      style->setResourcesFolderName(files.folder);
      style->setStyleFileName(files.file);
    }
  }
  return style;
}
