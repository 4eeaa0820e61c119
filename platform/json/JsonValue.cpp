/*
 * Converts between jsoncpp values and PlistValue trees to parse and write JSON. parseJson
 * configures a strict jsoncpp reader, parses into a Json::Value and maps the result with fromJson.
 * serializeJson and serializePrettyJson map the other way with toJson and let jsoncpp render the
 * text; they differ only in indentation.
 */
#include "platform/json/JsonValue.h"

#include <json/json.h>

#include <cmath>
#include <memory>

namespace platform {
namespace {

PlistValue fromJson(const Json::Value& json) {
  switch (json.type()) {
    case Json::booleanValue:
      return json.asBool();
    case Json::intValue:
      return static_cast<std::int64_t>(json.asInt64());
    case Json::uintValue:
      // Unsigned values above the signed 64-bit range cannot stay integers, so they become doubles
      // and may lose precision.
      if (json.isInt64()) {
        return static_cast<std::int64_t>(json.asInt64());
      }
      return json.asDouble();
    case Json::realValue:
      return json.asDouble();
    case Json::stringValue:
      return json.asString();
    case Json::arrayValue: {
      PlistArray array;
      for (const auto& element : json) {
        // Null elements are dropped, so [1, null, 2] becomes a two-element array.
        if (!element.isNull()) {
          array.push_back(fromJson(element));
        }
      }
      return array;
    }
    case Json::objectValue: {
      PlistDictionary dictionary;
      for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it->isNull()) {
          dictionary.insert_or_assign(it.name(), fromJson(*it));
        }
      }
      return dictionary;
    }
    // Only JSON null reaches here, giving a default PlistValue.
    default:
      return {};
  }
}

bool toJson(const PlistValue& value, Json::Value& json, std::string* error) {
  // Sets the reason only when the caller asked for one; every refusal returns false.
  auto refuse = [error](const char* why) {
    if (error != nullptr) {
      *error = why;
    }
    return false;
  };
  switch (value.type()) {
    case PlistType::Null:
      json = Json::Value();
      return true;
    case PlistType::Boolean:
      json = *value.get<bool>();
      return true;
    case PlistType::Integer:
      json = static_cast<Json::Int64>(*value.get<std::int64_t>());
      return true;
    case PlistType::Real:
      // JSON has no form for infinity or NaN.
      if (!std::isfinite(*value.get<double>())) {
        return refuse("a number that is not finite");
      }
      json = *value.get<double>();
      return true;
    case PlistType::String:
      json = *value.get<std::string>();
      return true;
    case PlistType::Array:
      json = Json::Value(Json::arrayValue);
      for (const auto& element : *value.get<PlistArray>()) {
        Json::Value item;
        // A refusal anywhere deep in the tree stops the whole conversion, with the innermost
        // reason.
        if (!toJson(element, item, error)) {
          return false;
        }
        json.append(std::move(item));
      }
      return true;
    case PlistType::Dictionary:
      json = Json::Value(Json::objectValue);
      for (const auto& [key, element] : *value.get<PlistDictionary>()) {
        // json[key] creates the member in place, and toJson fills it.
        if (!toJson(element, json[key], error)) {
          return false;
        }
      }
      return true;
    default:
      return refuse("dates and data have no JSON form");
  }
}

}  // namespace

std::optional<PlistValue> parseJson(std::string_view text, std::string* error) {
  Json::CharReaderBuilder builder;
  // Strict mode is relaxed only for the root, so a bare scalar is accepted while comments and
  // other extensions are still refused.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["strictRoot"] = false;
  builder["stackLimit"] = kMaxJsonDepth;
  // Duplicate keys are accepted rather than refused.
  builder["rejectDupKeys"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const Json::Exception& exception) {
    // jsoncpp throws when the depth limit is passed.
    errors = exception.what();
  }
  if (!parsed) {
    if (error != nullptr) {
      *error = errors.empty() ? std::string("not JSON") : errors;
    }
    return std::nullopt;
  }
  return fromJson(root);
}

namespace {

std::optional<std::string> write(const PlistValue& value, const char* indentation,
                                 std::string* error) {
  Json::Value json;
  if (!toJson(value, json, error)) {
    return std::nullopt;
  }
  Json::StreamWriterBuilder builder;
  // An empty indentation gives compact one-line output.
  builder["indentation"] = indentation;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, json);
}

}  // namespace

std::optional<std::string> serializeJson(const PlistValue& value, std::string* error) {
  return write(value, "", error);
}

std::optional<std::string> serializePrettyJson(const PlistValue& value, std::string* error) {
  return write(value, "  ", error);
}

}  // namespace platform
