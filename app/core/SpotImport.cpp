#include "app/core/SpotImport.h"

#include <charconv>
#include <cmath>
#include <set>

#include "app/core/DataManager.h"
#include "app/core/TextUtilities.h"
#include "app/core/YPKDataModel.h"
#include "platform/text/TextNumbers.h"

using platform::PlistDictionary;
using platform::PlistType;
using platform::PlistValue;

namespace {

// Record keys stored as they come, and the attribute each goes to.
constexpr std::pair<const char*, const char*> kPlainTextKeys[] = {
    {"id", "cmsid"},
    {"title", "title"},
    {"subtitle", "subtitle"},
    {"area", "area"},
    {"food", "food"},
    {"imagelocation", "imagelocation"},
    {"text", "text"},
    {"address", "address"},
    {"website", "website"},
    {"phone", "phone"},
    {"price", "price"},
    {"currency", "currency"},
    {"pricedescription", "pricedescription"},
    {"opening", "opening"},
    {"image_author", "imagetitle"},
};

// A text key's value: absent when missing or null, text for text and numbers; an
// error for anything a text attribute cannot hold.
struct TextField {
  std::optional<std::string> text;
  bool refused = false;
};

TextField textField(const PlistDictionary& record, const char* key) {
  // As a view the key's length is taken once, not at every comparison of the look-up.
  const auto found = record.find(std::string_view(key));
  if (found == record.end() || found->second.isNull()) {
    return {};
  }
  const PlistValue& value = found->second;
  if (const auto* text = value.get<std::string>()) {
    return {*text, false};
  }
  char buffer[64];
  if (const auto* integer = value.get<std::int64_t>()) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *integer).ptr;
    return {std::string(buffer, end), false};
  }
  if (const auto* real = value.get<double>()) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *real).ptr;
    return {std::string(buffer, end), false};
  }
  return {std::nullopt, true};
}

const char* kindName(PlistType type) {
  switch (type) {
    case PlistType::Boolean:
      return "a boolean";
    case PlistType::Array:
      return "an array";
    case PlistType::Dictionary:
      return "an object";
    case PlistType::Date:
      return "a date";
    case PlistType::Data:
      return "data";
    case PlistType::String:
      return "text";
    case PlistType::Null:
      return "null";
    default:
      return "a number";
  }
}

std::string refusal(const char* key, PlistType type) {
  return std::string("the key \"") + key + "\" holds " + kindName(type) + ", not text";
}

// Coordinates are numbers or texts; anything unparsable or not finite is 0, since a
// NaN would break every ordering by distance.
std::optional<double> coordinate(const PlistDictionary& record, const char* key, bool& refused) {
  const auto found = record.find(std::string_view(key));
  if (found == record.end() || found->second.isNull()) {
    return std::nullopt;
  }
  const PlistValue& value = found->second;
  double number = 0;
  if (const auto* text = value.get<std::string>()) {
    number = platform::doubleValue(*text);
  } else if (const auto* real = value.get<double>()) {
    number = *real;
  } else if (const auto* integer = value.get<std::int64_t>()) {
    number = static_cast<double>(*integer);
  } else {
    refused = true;
    return std::nullopt;
  }
  return std::isfinite(number) ? number : 0;
}

}  // namespace

std::string normalizedActivities(std::string_view activity) {
  while (!activity.empty() && (activity.front() == '[' || activity.front() == ']')) {
    activity.remove_prefix(1);
  }
  while (!activity.empty() && (activity.back() == '[' || activity.back() == ']')) {
    activity.remove_suffix(1);
  }
  std::set<std::string_view> seen;
  std::string joined;
  std::size_t start = 0;
  while (true) {
    const auto comma = activity.find(',', start);
    const auto part =
        activity.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (seen.insert(part).second) {
      if (seen.size() > 1) {
        joined += ',';
      }
      joined += part;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return joined;
}

std::optional<std::string> applySpotRecord(const PlistValue& value, platform::ManagedObject& spot) {
  const auto* record = value.get<PlistDictionary>();
  if (record == nullptr) {
    return std::string("the record is ") + kindName(value.type()) + ", not an object";
  }
  auto fetch = [&](const char* key, std::optional<std::string>& out) -> std::optional<std::string> {
    TextField field = textField(*record, key);
    if (field.refused) {
      return refusal(key, record->find(key)->second.type());
    }
    out = std::move(field.text);
    return std::nullopt;
  };
  for (const auto& [key, attribute] : kPlainTextKeys) {
    std::optional<std::string> text;
    if (auto error = fetch(key, text)) {
      return error;
    }
    if (text) {
      spot.setValue(attribute, std::move(*text));
    }
  }
  std::optional<std::string> activity, firstName, lastName, username, articleUrl, published;
  for (auto [key, out] :
       {std::pair{"activity", &activity}, std::pair{"author_firstname", &firstName},
        std::pair{"author_lastname", &lastName}, std::pair{"username", &username},
        std::pair{"article_url", &articleUrl}, std::pair{"published", &published}}) {
    if (auto error = fetch(key, *out)) {
      return error;
    }
  }
  if (activity) {
    spot.setValue("activities", normalizedActivities(*activity));
  }
  if (firstName || lastName || username) {
    const std::string authorName = firstName.value_or("") + " " + lastName.value_or("");
    if (firstName || lastName) {
      spot.setValue("authorname", authorName);
    }
    const bool hasUsername = username && !username->empty();
    spot.setValue("authorurl",
                  hasUsername ? "profile://" + *username + ".html" : makeProfileUrl(authorName));
    if (hasUsername) {
      spot.setValue("authorusername", std::move(*username));
    }
  }
  if (articleUrl && !articleUrl->empty()) {
    spot.setValue("articleurl", std::move(*articleUrl));
  }
  if (published && !published->empty()) {
    spot.setValue("publisheddate", std::move(*published));
  }
  for (const char* key : {"latitude", "longitude"}) {
    bool refused = false;
    const auto number = coordinate(*record, key, refused);
    if (refused) {
      return std::string("the key \"") + key + "\" holds neither a number nor text";
    }
    if (number) {
      spot.setValue(key, *number);
    }
  }
  return std::nullopt;
}

// The old spots go by one statement and the new ones are inserted in one context and saved
// in one transaction, so a failure anywhere leaves the store as it was. Nothing old is
// fetched: the import replaces every spot, whatever they were.
std::optional<YPKError> DataManager::importDataFromArray(const platform::PlistArray& records,
                                                         const std::string& cityKey) {
  if (!config_) {
    loadCities();
  }
  const platform::PlistDictionary* city = nullptr;
  if (config_ && isSafeCityKey(cityKey)) {
    const auto found = config_->find(cityKey);
    if (found != config_->end()) {
      city = found->second.get<platform::PlistDictionary>();
    }
  }
  if (city == nullptr) {
    return YPKError{kYPKErrorDomain, kYPKErrorImportRefused,
                    "no catalog city under the key \"" + cityKey + "\""};
  }
  importCity_ = *city;
  selectDefaultImportStore();

  std::optional<YPKError> result;
  platform::ManagedObjectContext* context = importManagedObjectContext();
  auto& coordinator = context->coordinator();
  {
    std::lock_guard guard(coordinator.mutex());
    context->deleteAllObjects(kSpotEntity);
  }
  for (std::size_t index = 0; !result && index < records.size(); ++index) {
    platform::ManagedObjectPtr spot;
    {
      std::lock_guard guard(coordinator.mutex());
      spot = context->insertObject(kSpotEntity);
    }
    if (auto refused = applySpotRecord(records[index], *spot)) {
      result = YPKError{kYPKErrorDomain, kYPKErrorImportRefused,
                        "record " + std::to_string(index) + ": " + *refused};
    }
  }
  if (!result && context->hasChanges()) {
    std::lock_guard guard(coordinator.mutex());
    if (auto error = context->save()) {
      result = YPKError{kYPKErrorDomain, kYPKErrorStore, error->message};
    }
  }
  // Every import opens the store afresh; unsaved changes go with the stack.
  import_ = Stack{};
  return result;
}
