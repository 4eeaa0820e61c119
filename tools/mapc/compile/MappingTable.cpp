/*
 * Loads the JSON mapping table into four rule lists and matches OSM tags against them. load parses
 * the file, rejects unknown top-level keys, then reads roads, POIs, shape areas and shape lines
 * through readRules. readRules checks each rule's keys, types and code range before storing it.
 * Later lookups walk one list through firstMatch, which asks each rule's matches in file order and
 * returns the first that holds.
 */
#include "tools/mapc/compile/MappingTable.h"

#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>

namespace mapc {

bool MappingRule::matches(const TagLookup& tags) const {
  // The rule's own key must be present before its values are compared. For example, key "highway"
  // with values {"primary"} matches highway=primary, and values {"*"} matches any highway tag.
  const char* value = tags(key.c_str());
  if (value == nullptr) {
    return false;
  }
  // Every required key must be present, whatever its value.
  for (const std::string& required : required) {
    if (tags(required.c_str()) == nullptr) {
      return false;
    }
  }
  for (const std::string& candidate : values) {
    if (candidate == "*" || candidate == value) {
      return true;
    }
  }
  return false;
}

namespace {

// A misspelt key would otherwise drop its condition silently, so only these are read.
bool hasOnlyKnownKeys(const Json::Value& object, std::initializer_list<const char*> known,
                      const std::string& where, std::string& error) {
  for (const std::string& name : object.getMemberNames()) {
    if (std::none_of(known.begin(), known.end(),
                     [&name](const char* key) { return name == key; })) {
      error = "unknown key \"" + name + "\" " + where;
      return false;
    }
  }
  return true;
}

bool isStringList(const Json::Value& list) {
  return list.isArray() &&
         std::all_of(list.begin(), list.end(), [](const Json::Value& v) { return v.isString(); });
}

// Reading stops at the first bad entry, but the rules read before it stay in `rules`, so a failed
// load can leave lists partly filled.
bool readRules(const Json::Value& list, const char* listName, int minimumCode, int maximumCode,
               std::vector<MappingRule>& rules, std::string& error) {
  if (!list.isArray()) {
    error = std::string("mapping list \"") + listName + "\" is missing";
    return false;
  }
  for (const Json::Value& entry : list) {
    MappingRule rule;
    if (!entry.isObject()) {
      error = std::string("malformed rule in mapping list \"") + listName + "\"";
      return false;
    }
    if (!hasOnlyKnownKeys(entry, {"key", "values", "required", "code", "type", "level", "number"},
                          std::string("in a rule of mapping list \"") + listName + "\"", error)) {
      return false;
    }
    // "type" stands in for the code only when "code" is absent or null, so {"type": 5} gives code
    // 5 and {"code": 7, "type": 5} gives 7.
    const Json::Value& code = entry["code"].isNull() ? entry["type"] : entry["code"];
    // All checks run before any field is stored, so a malformed rule adds nothing. Codes outside
    // [minimumCode, maximumCode] and levels outside 1..31 are rejected, while an absent "required"
    // or "number" is allowed.
    if (!entry["key"].isString() || !isStringList(entry["values"]) ||
        !(entry["required"].isNull() || isStringList(entry["required"])) ||
        !(entry["number"].isNull() || entry["number"].isString()) || !code.isInt() ||
        !entry["level"].isInt() || code.asInt() < minimumCode || code.asInt() > maximumCode ||
        entry["level"].asInt() < 1 || entry["level"].asInt() > 31) {
      error = std::string("malformed rule in mapping list \"") + listName + "\"";
      return false;
    }
    rule.key = entry["key"].asString();
    for (const Json::Value& value : entry["values"]) {
      rule.values.push_back(value.asString());
    }
    // A null "required" iterates as empty, and a null "number" reads below as an empty string.
    for (const Json::Value& required : entry["required"]) {
      rule.required.push_back(required.asString());
    }
    rule.code = static_cast<uint16_t>(code.asInt());
    rule.level = static_cast<uint8_t>(entry["level"].asInt());
    rule.number = entry["number"].asString();
    rules.push_back(std::move(rule));
  }
  return true;
}

}  // namespace

bool MappingTable::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open mapping table " + path;
    return false;
  }
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string parseErrors;
  if (!Json::parseFromStream(builder, in, &root, &parseErrors) || !root.isObject()) {
    error = "cannot parse mapping table " + path + ": " + parseErrors;
    return false;
  }
  // "routing" holds the numbers of the router's files, which `mapc routing` reads.
  if (!hasOnlyKnownKeys(root, {"roads", "pois", "shapeAreas", "shapeLines", "routing"},
                        "in mapping table " + path, error)) {
    return false;
  }
  // Road types share the renderer's style map with POI categories, so they stay below
  // 1000; shape feature codes start at 1000.
  return readRules(root["roads"], "roads", 1, 999, roads_, error) &&
         readRules(root["pois"], "pois", 1, 999, pois_, error) &&
         readRules(root["shapeAreas"], "shapeAreas", 1000, 1999, shapeAreas_, error) &&
         readRules(root["shapeLines"], "shapeLines", 1000, 1999, shapeLines_, error);
}

// Returns a pointer into the given list, which stays valid while the table is not reloaded;
// returns nullptr when no rule matches.
const MappingRule* MappingTable::firstMatch(const std::vector<MappingRule>& rules,
                                            const TagLookup& tags) {
  for (const MappingRule& rule : rules) {
    if (rule.matches(tags)) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace mapc
