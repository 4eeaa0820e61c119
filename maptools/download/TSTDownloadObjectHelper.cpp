/*
 * Builds download items from catalog packages, exposes their fields through a KVC property table,
 * and derives download addresses, sizes and completion flags from each item's region details.
 * downloadObjectHelperWithTSTPackage fills the names, type and details, and only then calls
 * initDownloadState, because the state flags come from the links those details hold. Address
 * lookups go through the package kit. For custom items, each whole "package" path segment is
 * rewritten to the custom folder. Status queries read the details' download state and answer false
 * or zero when the details or the state are absent.
 */
#include "maptools/download/TSTDownloadObjectHelper.h"

#include <algorithm>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "maptools/catalog/KVCPropertyMakers.h"
#include "maptools/download/TSTPackageKit.h"
#include "platform/text/PercentEncoding.h"

namespace {

using Item = TSTDownloadObjectHelper;

// Marks a custom package in two places: as the first path component of a package file, and as the
// replacement segment in download addresses.
constexpr std::string_view kCustomPackagesFolder = "custom-packages";
// The segment must match whole, so "packages" or "package.zip" are left unchanged.
constexpr std::string_view kPackagesFolder = "package";

// Position in kNameLanguages, which is also the index into names_: "es" gives 2, and an unlisted
// code such as "ja" gives none, so name and setName reject it.
std::optional<std::size_t> nameIndex(std::string_view language) {
  const auto& languages = Item::kNameLanguages;
  const auto found = std::find(languages.begin(), languages.end(), language);
  if (found == languages.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - languages.begin());
}

// The lambdas capture a std::string copy of the code because the string_view argument need not
// outlive the registered property.
KVCProperty nameProperty(std::string_view language) {
  const std::string code(language);
  return KVCProperty{
      "name_" + code, "NSString",
      [code](const KVCBaseObject& object) -> platform::PlistValue {
        const auto name = static_cast<const Item&>(object).name(code);
        // A missing name reads as an empty PlistValue, not an empty string.
        return name ? platform::PlistValue(*name) : platform::PlistValue();
      },
      [code](KVCBaseObject& object, const platform::PlistValue& json) {
        auto name = json_values::text(&json);
        // Returns false and stores nothing when the JSON value gives no text; otherwise the result
        // is setName's.
        return name && static_cast<Item&>(object).setName(code, std::move(name));
      }};
}

// The download kind is an unsigned 32-bit number: a stored value outside that range
// reads 0.
KVCProperty downloadTypeProperty() {
  return KVCProperty{"downloadType", "NSNumber",
                     [](const KVCBaseObject& object) -> platform::PlistValue {
                       return std::int64_t{static_cast<const Item&>(object).downloadType()};
                     },
                     [](KVCBaseObject& object, const platform::PlistValue& json) {
                       const auto value = kvc::numberFromJson(json);
                       if (!value) {
                         return false;
                       }
                       // Example: -1 or 4294967296 store 0 and still return true, 4294967295 is
                       // kept as is, and a non-number returns false without storing.
                       const bool inRange = *value >= 0 && *value <= 0xFFFFFFFFLL;
                       static_cast<Item&>(object).setDownloadType(
                           inRange ? static_cast<std::uint32_t>(*value) : 0);
                       return true;
                     }};
}

// Properties in a fixed order: the fourteen name fields in kNameLanguages order, then isInstalled,
// type, downloadType, custom and details.
std::vector<KVCProperty> itemProperties() {
  std::vector<KVCProperty> properties;
  for (const std::string_view language : Item::kNameLanguages) {
    properties.push_back(nameProperty(language));
  }
  properties.push_back(kvc::number<Item>("isInstalled", &Item::isInstalled, &Item::setIsInstalled));
  properties.push_back(kvc::number<Item>("type", &Item::type, &Item::setType));
  properties.push_back(downloadTypeProperty());
  properties.push_back(kvc::flag<Item>("custom", &Item::isCustom, &Item::setCustom));
  properties.push_back(
      kvc::object<Item, TSTMapRegionDetailsHelper>("details", &Item::details, &Item::setDetails));
  return properties;
}

// The address with every whole "package" segment of its path (between the host and the
// query) turned into "custom-packages"; hosts, file names and queries stay as they are.
std::string customPackageAddress(const std::string& address) {
  const std::size_t scheme = address.find("://");
  const std::size_t pathStart =
      scheme == std::string::npos ? 0 : address.find('/', scheme + 3);
  if (pathStart == std::string::npos) {
    return address;
  }
  // The path stops before the first '?' or '#', or at the end of the string when neither appears.
  const std::size_t pathEnd = std::min(address.find_first_of("?#", pathStart), address.size());
  std::string result = address.substr(0, pathStart);
  std::size_t start = pathStart;
  while (start < pathEnd) {
    const std::size_t slash = std::min(address.find('/', start + 1), pathEnd);
    const std::string_view segment(address.data() + start + 1, slash - start - 1);
    result += '/';
    result += segment == kPackagesFolder ? kCustomPackagesFolder : segment;
    start = slash;
  }
  return result + address.substr(pathEnd);
}

// "(null)" stands for an absent value in description's output.
std::string textOrNone(const std::optional<std::string>& text) {
  return text ? *text : "(null)";
}

std::string numberOrNone(const std::optional<std::int64_t>& number) {
  return number ? std::to_string(*number) : "(null)";
}

}  // namespace

// Built once on first use, with no parent class info; the factory makes empty items for the KVC
// layer to fill from JSON.
const KVCClassInfo& TSTDownloadObjectHelper::kvcClassInfo() {
  static const KVCClassInfo info{"TSTDownloadObjectHelper", nullptr, itemProperties(),
                                 [] { return std::make_shared<Item>(); }};
  return info;
}

std::shared_ptr<TSTDownloadObjectHelper> TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(
    const std::shared_ptr<TSTPackage>& package) {
  if (package == nullptr) {
    return nullptr;
  }
  auto item = std::make_shared<Item>();
  const auto& file = package->file();
  // Custom only when the file's first path component is exactly "custom-packages". A file with no
  // '/' is compared whole, and no file means not custom.
  item->setCustom(file && file->substr(0, file->find('/')) == kCustomPackagesFolder);
  // Entries without a language or code are skipped, and setName drops codes outside
  // kNameLanguages.
  for (const auto& language : package->languages()) {
    if (language != nullptr && language->lngCode()) {
      item->setName(*language->lngCode(), language->tlName());
    }
  }
  // New items start as not installed (0) and as map-package downloads.
  item->setIsInstalled(0);
  item->setType(package->type());
  item->setDetails(TSTMapRegionDetailsHelper::mapRegionDetailsHelperWithTSTPackage(*package));
  item->setDownloadType(TSTDownloadTypeMapPackage);
  // Must follow setDetails, since the flags depend on which links the package's details carry.
  item->initDownloadState();
  // Set last; the package is kept only in memory, next to the serialized fields.
  item->setPackage(package);
  return item;
}

bool TSTDownloadObjectHelper::linkAvailableForDownloadHelper(const Item& item,
                                                             std::uint32_t fileType) {
  const auto& details = item.details();
  // This checks the item's own detail links, whereas downloadHelper asks the package kit.
  if (details == nullptr) {
    return false;
  }
  switch (fileType) {
    case TSTFileTypeTextures:
      return details->downloadURLTexture().has_value();
    case TSTFileTypeNameBrowser:
      return details->downloadURLNB().has_value();
    case TSTFileTypeMap:
      return details->downloadURLMap().has_value();
    default:
      return false;
  }
}

std::optional<std::string> TSTDownloadObjectHelper::downloadHelper(const Item& item,
                                                                   std::uint32_t fileType) {
  // Numbers above TSTFileTypeMap are rejected before the kit lookup; any accepted type other than
  // textures or name browser falls through to the map address below.
  if (fileType > TSTFileTypeMap) {
    return std::nullopt;
  }
  const auto info = formattedMapPackageDownloadInfoForCountryCode(item.getCode(), item);
  if (info == nullptr) {
    return std::nullopt;
  }
  switch (fileType) {
    case TSTFileTypeTextures:
      return info->textureURL();
    case TSTFileTypeNameBrowser:
      return info->namebrowserFilesURL();
    default:
      return info->mapURL();
  }
}

std::shared_ptr<TSMapPackageDownloadInfo>
TSTDownloadObjectHelper::formattedMapPackageDownloadInfoForCountryCode(
    const std::optional<std::string>& code, const Item& item) {
  // Non-custom items get the kit's info untouched; for custom ones the same object has its three
  // addresses replaced through its setters.
  auto info = TSTPackageKit::current()->downloadInfoForPackageWithCode(code);
  if (info == nullptr || !item.isCustom()) {
    return info;
  }
  // An absent address stays absent, and a present one is rewritten.
  const auto custom = [](const std::optional<std::string>& address) {
    return address ? std::optional<std::string>(customPackageAddress(*address)) : std::nullopt;
  };
  info->setMapURL(custom(info->mapURL()));
  info->setTextureURL(custom(info->textureURL()));
  info->setNamebrowserFilesURL(custom(info->namebrowserFilesURL()));
  return info;
}

std::map<std::string, std::string> TSTDownloadObjectHelper::urlAuthenticationHeaders() {
  auto parameters = TSUtils::vxRequestParameters();
  // Removes every space from the "osName" value before the parameters are used as headers or a
  // query.
  std::erase(parameters["osName"], ' ');
  return parameters;
}

std::string TSTDownloadObjectHelper::urlParameters() {
  return queryStringFromParameters(urlAuthenticationHeaders());
}

std::string TSTDownloadObjectHelper::queryStringFromParameters(
    const std::map<std::string, std::string>& parameters) {
  return platform::queryString(parameters);
}

void TSTDownloadObjectHelper::initDownloadState() {
  // Empty details are created when missing, so every item ends up with a download state to update.
  if (details_ == nullptr) {
    details_ = std::make_shared<TSTMapRegionDetailsHelper>();
  }
  auto state = std::make_shared<TSTMapDownloadState>();
  state->setBTsmDownloaded(!details_->downloadURLMap());
  state->setBNBDownloaded(!details_->downloadURLNB());
  // The unzipped flag follows the same name-browser link, since without that file there is nothing
  // to unzip.
  state->setBNBUnzipped(!details_->downloadURLNB());
  state->setBTexturesDownloaded(!details_->downloadURLTexture());
  details_->setDownloadState(std::move(state));
}

std::optional<std::string> TSTDownloadObjectHelper::getCode() const {
  return details_ != nullptr ? details_->code() : std::nullopt;
}

std::int64_t TSTDownloadObjectHelper::getTotalSize() const {
  // Example: textures 10, name browser absent and map 30 give 40; items of other download kinds
  // report 0.
  if (downloadType_ != TSTDownloadTypeMapPackage || details_ == nullptr) {
    return 0;
  }
  return details_->sizeTexture().value_or(0) + details_->sizeNB().value_or(0) +
         details_->sizeMap().value_or(0);
}

bool TSTDownloadObjectHelper::finishedDownloading() const {
  const auto state = details_ != nullptr ? details_->downloadState() : nullptr;
  return downloadType_ == TSTDownloadTypeMapPackage && state != nullptr &&
         state->finishedDownloading();
}

bool TSTDownloadObjectHelper::isFullyDownloaded() const {
  const auto state = details_ != nullptr ? details_->downloadState() : nullptr;
  return downloadType_ == TSTDownloadTypeMapPackage && state != nullptr &&
         state->isFullyDownloaded();
}

bool TSTDownloadObjectHelper::isFullyUnzipped() const {
  if (downloadType_ != TSTDownloadTypeMapPackage) {
    // Items that are not map packages count as unzipped only for the travel-guide kind.
    return downloadType_ == TSTDownloadTypeTravelGuidePackage;
  }
  const auto state = details_ != nullptr ? details_->downloadState() : nullptr;
  return state != nullptr && state->isFullyUnzipped();
}

int TSTDownloadObjectHelper::compare(const Item& other) const {
  // Absent codes compare as empty strings, and the sign is reversed against comparing this code
  // with the other's: this "DE" against other "AT" gives -1.
  const int order = other.getCode().value_or("").compare(getCode().value_or(""));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::optional<std::string> TSTDownloadObjectHelper::mapRegionHelperNameForCurrentLanguage() const {
  // Always reads the "en" field.
  return name("en");
}

std::string TSTDownloadObjectHelper::description() const {
  const auto text = [](const std::optional<std::string>& value) { return textOrNone(value); };
  const auto& details = details_;
  std::string out = "TSTDownloadObjectHelper:\n";
  out += "  code: " + text(getCode()) + "\n";
  // Lists only five of the fourteen name fields.
  for (const char* language : {"en", "de", "fr", "es", "it"}) {
    out += std::string("  name_") + language + ": " + text(name(language)) + "\n";
  }
  out += "  parentCode: " + text(details ? details->parentCode() : std::nullopt) + "\n";
  out += "  downloadURLMap: " + text(details ? details->downloadURLMap() : std::nullopt) + "\n";
  out += "  isInstalled: " + numberOrNone(isInstalled_) + "\n";
  out += "  sizeMap: " + numberOrNone(details ? details->sizeMap() : std::nullopt) + "\n";
  out += "  sizeNB: " + numberOrNone(details ? details->sizeNB() : std::nullopt) + "\n";
  out += "  sizeTexture: " + numberOrNone(details ? details->sizeTexture() : std::nullopt) + "\n";
  out += "  downloadURLTexture: " +
         text(details ? details->downloadURLTexture() : std::nullopt) + "\n";
  return out;
}

std::optional<std::string> TSTDownloadObjectHelper::name(std::string_view language) const {
  const auto index = nameIndex(language);
  // The index is valid for names_ because nameIndex only returns positions within kNameLanguages,
  // whose size sets names_.
  return index ? names_[*index] : std::nullopt;
}

bool TSTDownloadObjectHelper::setName(std::string_view language, std::optional<std::string> name) {
  const auto index = nameIndex(language);
  if (!index) {
    return false;
  }
  names_[*index] = std::move(name);
  return true;
}
