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

// A text key's value: absent when missing or null, the record's own text, or a number
// written as text; refused for anything a text attribute cannot hold.
struct TextField {
  const std::string* text = nullptr;
  std::optional<std::string> number;
  bool refused = false;

  bool present() const { return text != nullptr || number.has_value(); }
  std::string_view view() const { return text != nullptr ? *text : *number; }
};

TextField textField(const PlistDictionary& record, const char* key) {
  // As a view the key's length is taken once, not at every comparison of the look-up.
  const auto found = record.find(std::string_view(key));
  if (found == record.end() || found->second.isNull()) {
    return {};
  }
  const PlistValue& value = found->second;
  if (const auto* text = value.get<std::string>()) {
    return {text, std::nullopt, false};
  }
  char buffer[64];
  if (const auto* integer = value.get<std::int64_t>()) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *integer).ptr;
    return {nullptr, std::string(buffer, end), false};
  }
  if (const auto* real = value.get<double>()) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *real).ptr;
    return {nullptr, std::string(buffer, end), false};
  }
  return {nullptr, std::nullopt, true};
}

// A spot's attributes are set on a managed object, which keeps copies, or on a new row, which
// binds the record's own texts: the records outlive the rows written from them.
void setRecordText(platform::ManagedObject& spot, const char* attribute, std::string_view text) {
  spot.setValue(attribute, std::string(text));
}

void setRecordText(platform::NewRow& row, const char* attribute, std::string_view text) {
  row.setText(attribute, text);
}

template <typename Spot>
void setField(Spot& spot, const char* attribute, TextField& field) {
  if (field.text != nullptr) {
    setRecordText(spot, attribute, *field.text);
  } else if (field.number) {
    spot.setValue(attribute, std::move(*field.number));
  }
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

namespace {

template <typename Spot>
std::optional<std::string> mapSpotRecord(const PlistValue& value, Spot& spot) {
  const auto* record = value.get<PlistDictionary>();
  if (record == nullptr) {
    return std::string("the record is ") + kindName(value.type()) + ", not an object";
  }
  auto fetch = [&](const char* key, TextField& out) -> std::optional<std::string> {
    out = textField(*record, key);
    if (out.refused) {
      return refusal(key, record->find(key)->second.type());
    }
    return std::nullopt;
  };
  for (const auto& [key, attribute] : kPlainTextKeys) {
    TextField text;
    if (auto error = fetch(key, text)) {
      return error;
    }
    setField(spot, attribute, text);
  }
  TextField activity, firstName, lastName, username, articleUrl, published;
  for (auto [key, out] :
       {std::pair{"activity", &activity}, std::pair{"author_firstname", &firstName},
        std::pair{"author_lastname", &lastName}, std::pair{"username", &username},
        std::pair{"article_url", &articleUrl}, std::pair{"published", &published}}) {
    if (auto error = fetch(key, *out)) {
      return error;
    }
  }
  if (activity.present()) {
    spot.setValue("activities", normalizedActivities(activity.view()));
  }
  if (firstName.present() || lastName.present() || username.present()) {
    std::string authorName;
    authorName.append(firstName.present() ? firstName.view() : std::string_view())
        .append(" ")
        .append(lastName.present() ? lastName.view() : std::string_view());
    const bool hasUsername = username.present() && !username.view().empty();
    spot.setValue("authorurl", hasUsername
                                   ? "profile://" + std::string(username.view()) + ".html"
                                   : makeProfileUrl(authorName));
    if (firstName.present() || lastName.present()) {
      spot.setValue("authorname", std::move(authorName));
    }
    if (hasUsername) {
      setField(spot, "authorusername", username);
    }
  }
  if (articleUrl.present() && !articleUrl.view().empty()) {
    setField(spot, "articleurl", articleUrl);
  }
  if (published.present() && !published.view().empty()) {
    setField(spot, "publisheddate", published);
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

}  // namespace

std::optional<std::string> applySpotRecord(const PlistValue& value, platform::ManagedObject& spot) {
  return mapSpotRecord(value, spot);
}

// The old spots go by one statement and the new ones are inserted row by row in the same
// transaction, so a failure anywhere leaves the store as it was. Nothing old is fetched: the
// import replaces every spot, whatever they were.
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
  {
    std::lock_guard guard(context->coordinator().mutex());
    context->deleteAllObjects(kSpotEntity);
    // The records go straight into the table's insert, no object made for any of them.
    auto fill = [&records](std::size_t index,
                           platform::NewRow& row) -> std::optional<std::string> {
      if (auto refused = mapSpotRecord(records[index], row)) {
        return "record " + std::to_string(index) + ": " + *refused;
      }
      return std::nullopt;
    };
    if (auto error = context->saveWithNewRows(kSpotEntity, records.size(), fill)) {
      const int code = error->code == platform::StoreError::kRowRefused ? kYPKErrorImportRefused
                                                                        : kYPKErrorStore;
      result = YPKError{kYPKErrorDomain, code, error->message};
    }
  }
  // Every import opens the store afresh; unsaved changes go with the stack.
  import_ = Stack{};
  return result;
}
