// Identification of the device and the application, as sent to servers.

#include <array>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/appfolders/Bundle.h"
#include "platform/application/Application.h"
#include "platform/device/LinkLevelAddress.h"
#include "platform/device/MachineIdentifier.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/digest/Md5.h"
#include "platform/locale/PreferredLanguages.h"
#include "platform/runloop/Dispatch.h"
#include "platform/text/TextNumbers.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

namespace {

// The interface whose address stands for the device when it has no vendor identifier.
constexpr const char* kAddressInterface = "en0";
// The text given when the machine identifier matches no entry. It is not in kModelTypes, so the
// type stays at kModelTypes.size(), which is 25.
constexpr const char* kUnknownModel = "unknown";

// Searched front to back by readDeviceModel, and the first exact match wins. Several identifiers
// share one text. Every text here also appears in kModelTypes, so a matched identifier always gets
// a type below 25.
constexpr std::array<std::pair<const char*, const char*>, 45> kMachineModels = {{
    {"iPhone1,1", "iPhone2G"}, {"iPhone1,2", "iPhone3G"},    {"iPhone2,1", "iPhone3GS"},
    {"iPhone3,1", "iPhone4"},  {"iPhone3,3", "iPhone4"},     {"iPhone4,1", "iPhone4S"},
    {"iPhone5,1", "iPhone5"},  {"iPhone5,2", "iPhone5"},     {"iPhone5,3", "iPhone5C"},
    {"iPhone5,4", "iPhone5C"}, {"iPhone5,5", "iPhone5C"},    {"iPhone6,1", "iPhone5S"},
    {"iPhone6,2", "iPhone5S"}, {"iPhone7,1", "iPhone6Plus"}, {"iPhone7,2", "iPhone6"},
    {"iPad1,1", "iPad"},       {"iPad2,1", "iPad2"},         {"iPad2,2", "iPad2"},
    {"iPad2,3", "iPad2"},      {"iPad2,4", "iPad2"},         {"iPad2,5", "iPadMini"},
    {"iPad2,6", "iPadMini"},   {"iPad2,7", "iPadMini"},      {"iPad4,4", "iPadMini2"},
    {"iPad4,5", "iPadMini2"},  {"iPad4,7", "iPadMini3"},     {"iPad4,8", "iPadMini3"},
    {"iPad4,9", "iPadMini3"},  {"iPad3,1", "iPad3"},         {"iPad3,2", "iPad3"},
    {"iPad3,3", "iPad3"},      {"iPad3,4", "iPad4"},         {"iPad3,5", "iPad4"},
    {"iPad3,6", "iPad4"},      {"iPad4,1", "iPadAir"},       {"iPad4,2", "iPadAir"},
    {"iPad5,3", "iPadAir2"},   {"iPad5,4", "iPadAir2"},      {"iPod1,1", "iPod1G"},
    {"iPod2,1", "iPod2G"},     {"iPod3,1", "iPod3G"},        {"iPod4,1", "iPod4G"},
    {"iPod5,1", "iPod5G"},     {"86", "iPhoneSimulator"},    {"x86_64", "iPhoneSimulator"},
}};

// Device types are the positions of the models in this list.
constexpr std::array<const char*, 25> kModelTypes = {
    "iPhone2G",  "iPhone3G", "iPhone3GS",   "iPhone4",        "iPhone4S", "iPhone5",  "iPhone5C",
    "iPhone5S",  "iPhone6",  "iPhone6Plus", "iPad",           "iPad2",    "iPadMini", "iPadMini2",
    "iPadMini3", "iPad3",    "iPad4",       "iPadAir",        "iPadAir2", "iPod1G",   "iPod2G",
    "iPod3G",    "iPod4G",   "iPod5G",      "iPhoneSimulator"};

// The only codes localeCode can return. Matching is against the whole preferred-language string,
// so "de" matches, but "de-AT" matches nothing and gives "en".
constexpr std::array<const char*, 13> kKitLanguages = {"da", "de", "en", "es", "fr", "it", "hu",
                                                       "nl", "pt", "ro", "sv", "tr", "ru"};

// A type of 25 (kModelTypes.size()) means the device is unknown. The recommendation functions send
// such devices to their default branch.
struct DeviceModel {
  std::string text;
  int type = static_cast<int>(kModelTypes.size());
};

// A function-local static, so it is built once on first use. It guards cachedDeviceModel for
// deviceModel and resetDeviceModelForTesting.
std::mutex& deviceModelMutex() {
  static std::mutex mutex;
  return mutex;
}

// Empty until the first deviceModel call, and empty again after resetDeviceModelForTesting. Read
// or write it only while holding deviceModelMutex.
std::optional<DeviceModel>& cachedDeviceModel() {
  static std::optional<DeviceModel> model;
  return model;
}

// Runs two linear scans: machine identifier to text, then text to its index in kModelTypes. An
// identifier whose text sits at index 3 gets type 3. An unmatched one gives "unknown" and type 25,
// because the second scan finds nothing.
DeviceModel readDeviceModel() {
  const std::string machine = platform::machineIdentifier();
  DeviceModel model{kUnknownModel, static_cast<int>(kModelTypes.size())};
  for (const auto& [identifier, text] : kMachineModels) {
    if (machine == identifier) {
      model.text = text;
      break;
    }
  }
  for (std::size_t type = 0; type < kModelTypes.size(); ++type) {
    if (model.text == kModelTypes[type]) {
      model.type = static_cast<int>(type);
      break;
    }
  }
  return model;
}

// The check and the fill happen under one lock, so callers that arrive at the same time read the
// machine only once. The model is returned by value, so callers hold no reference into the cache
// that a reset could clear.
DeviceModel deviceModel() {
  std::lock_guard lock(deviceModelMutex());
  if (!cachedDeviceModel()) {
    cachedDeviceModel() = readDeviceModel();
  }
  return *cachedDeviceModel();
}

// A key missing from the main bundle's information gives an empty string.
std::string infoText(const char* key) {
  return platform::Bundle::main().infoString(key).value_or(std::string());
}

// The first of the keys that the main bundle's information holds.
std::string firstInfoText(const char* key, const char* fallbackKey) {
  // A key that is present but holds an empty string still wins, and the fallback key is then not
  // read.
  const platform::Bundle& bundle = platform::Bundle::main();
  if (auto text = bundle.infoString(key)) {
    return *text;
  }
  return bundle.infoString(fallbackKey).value_or(std::string());
}

// Uses "Version", or "Build" when "Version" is missing, or an empty string when both are missing.
std::string applicationVersion() {
  return firstInfoText("Version", "Build");
}

// Version texts compared number by number, as "6.0" < "10.1".
int compareVersionNumbers(std::string_view a, std::string_view b) {
  // Each pass takes the text up to the next dot from both sides. The loop ends only when both are
  // used up, so the longer text's extra parts are set against the number read from an empty view.
  while (!a.empty() || !b.empty()) {
    const std::string_view partA = a.substr(0, a.find('.'));
    const std::string_view partB = b.substr(0, b.find('.'));
    const int64_t numberA = platform::integerValue(partA);
    const int64_t numberB = platform::integerValue(partB);
    if (numberA != numberB) {
      return numberA < numberB ? -1 : 1;
    }
    // Skips the part and its dot. With no dot, find gives npos, the part is the whole rest and the
    // sizes are equal, so that side becomes empty. Example: "10.1" gives a part of 10, then a part
    // of 1, then empty.
    a = partA.size() < a.size() ? a.substr(partA.size() + 1) : std::string_view();
    b = partB.size() < b.size() ? b.substr(partB.size() + 1) : std::string_view();
  }
  return 0;
}

// Posted to the main queue, so the change happens after the caller returns. The visibility is read
// before setting, so the setter runs only on a real change.
void setActivityIndicator(bool visible) {
  platform::mainQueue().async([visible] {
    platform::Application& application = platform::Application::shared();
    if (application.isNetworkActivityIndicatorVisible() != visible) {
      application.setNetworkActivityIndicatorVisible(visible);
    }
  });
}

}  // namespace

// The first call anywhere reads the machine identifier, and later calls use the cache.
std::string TSUtils::deviceModelString() {
  return deviceModel().text;
}

int TSUtils::deviceModelType() {
  return deviceModel().type;
}

// Takes the same lock as deviceModel, so the next call reads the machine identifier again.
void TSUtils::resetDeviceModelForTesting() {
  std::lock_guard lock(deviceModelMutex());
  cachedDeviceModel().reset();
}

// Produces "name version (model; system version; locale)". Missing bundle keys leave their fields
// empty, but the spaces and punctuation remain.
std::string TSUtils::userAgentStringForSettings(const std::shared_ptr<const TSMapsInitSettings>&) {
  const platform::Device& device = platform::Device::current();
  return tsFormat("%s %s (%s; %s %s; %s)", firstInfoText("DisplayName", "Name").c_str(),
                  applicationVersion().c_str(), deviceModelString().c_str(),
                  device.systemName().c_str(), device.systemVersion().c_str(),
                  platform::currentLocaleIdentifier().c_str());
}

// "appName" holds the bundle's "Identifier" entry, not its display name. "uid" may come from a
// hash (see uniqueDeployIdentifier).
std::map<std::string, std::string> TSUtils::vxRequestParameters() {
  const platform::Device& device = platform::Device::current();
  return {{"osName", device.systemName()},
          {"osVer", device.systemVersion()},
          {"appName", infoText("Identifier")},
          {"appVer", applicationVersion()},
          {"uid", uniqueDeployIdentifier()}};
}

// Each key is always present in the returned map, so operator[] on the copy only reads. The values
// are joined in a fixed order after a leading "?".
std::string TSUtils::urlParameters() {
  auto parameters = vxRequestParameters();
  return "?osName=" + parameters["osName"] + "&osVer=" + parameters["osVer"] +
         "&appName=" + parameters["appName"] + "&appVer=" + parameters["appVer"] +
         "&uid=" + parameters["uid"];
}

// The vendor identifier is used when it is not empty. Otherwise the result is the MD5 hex of the
// link address text followed by the bundle identifier. With no address, the hash covers the
// identifier alone and is the same on every such device running the app.
std::string TSUtils::uniqueDeployIdentifier() {
  const std::string vendor = platform::VendorIdentifier::standard().value();
  if (!vendor.empty()) {
    return vendor;
  }
  return platform::md5Hex(macaddress().value_or(std::string()) + infoText("Identifier"));
}

// Each failure status prints a message and gives nullopt. On success the first six bytes become
// uppercase hex joined by colons, so {0, 17, 34, 51, 68, 85} becomes "00:11:22:33:44:55".
std::optional<std::string> TSUtils::macaddress() {
  const platform::LinkAddress address = platform::linkLevelAddress(kAddressInterface);
  switch (address.status) {
    case platform::LinkAddressStatus::Found:
      break;
    case platform::LinkAddressStatus::NoSuchInterface:
      std::printf("Error: if_nametoindex error\n");
      return std::nullopt;
    case platform::LinkAddressStatus::ListUnreadable:
      std::printf("Error: sysctl, take 1\n");
      return std::nullopt;
    case platform::LinkAddressStatus::NoLinkAddress:
      std::printf("Error: sysctl, take 2\n");
      return std::nullopt;
  }
  const auto& b = address.bytes;
  return tsFormat("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Only the first preferred language is checked. A later match in the list is ignored, and an empty
// list gives "en".
std::string TSUtils::localeCode() {
  const std::vector<std::string> languages = platform::preferredLanguages();
  if (!languages.empty()) {
    for (const char* language : kKitLanguages) {
      if (languages.front() == language) {
        return language;
      }
    }
  }
  return "en";
}

// Parses the text before the first dot, so "8.1.2" gives 8. The 64-bit result is clamped into int
// range before narrowing.
int TSUtils::majorSystemVersion() {
  const std::string version = platform::Device::current().systemVersion();
  const int64_t major =
      platform::integerValue(std::string_view(version).substr(0, version.find('.')));
  return major > INT32_MAX ? INT32_MAX : major < INT32_MIN ? INT32_MIN : static_cast<int>(major);
}

bool TSUtils::isAppInBackground() {
  return platform::Application::shared().state() == platform::ApplicationState::Background;
}

bool TSUtils::locationManagerSupportsActivityType() {
  // "5.1.1" compares below "6.0" and gives false. "10.0" compares above it numerically and gives
  // true.
  return compareVersionNumbers(platform::Device::current().systemVersion(), "6.0") >= 0;
}

int TSUtils::displayDensity() {
  const double scale = platform::Screen::main().scale();
  // Scales below 1.1 give 0, and scales strictly between 1.9 and 2.1 give 3. Everything else, such
  // as 1.5 or 3.0, gives 4.
  if (scale < 1.1) {
    return 0;
  }
  if (scale > 1.9 && scale < 2.1) {
    return 3;
  }
  return 4;
}

int TSUtils::fcdDeviceOrientation() {
  // Maps status-bar orientations 1, 2, 3 and 4 to 1, 3, 4 and 2, so 2 becomes 3. Any other value
  // becomes 0.
  switch (platform::Application::shared().statusBarOrientation()) {
    case 1:
      return 1;
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 2;
    default:
      return 0;
  }
}

// Asynchronous, like hideActivityIndicator. Both post through setActivityIndicator.
void TSUtils::showActivityIndicator() {
  setActivityIndicator(true);
}

void TSUtils::hideActivityIndicator() {
  setActivityIndicator(false);
}
