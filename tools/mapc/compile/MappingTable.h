#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mapc {

// Looks up an OSM tag value by key; nullptr when the tag is absent.
using TagLookup = std::function<const char*(const char* key)>;

// One rule of the OSM mapping: the tag key and the values it takes ("*" for any), tags
// that must also be present, and what it maps to (a road type, POI category or shape
// feature code) with its tree level. `number` names the tag whose value follows the
// shape name as "#number".
struct MappingRule {
  std::string key;
  std::vector<std::string> values;
  std::vector<std::string> required;
  uint16_t code = 0;
  uint8_t level = 0;
  std::string number;

  bool matches(const TagLookup& tags) const;
};

// The OSM mapping table file: which tags become roads, POIs, shape areas and shape lines.
// The first matching rule of a list wins.
class MappingTable {
 public:
  // False with `error` set when the file cannot be read or a rule is malformed.
  bool load(const std::string& path, std::string& error);

  const MappingRule* road(const TagLookup& tags) const { return firstMatch(roads_, tags); }
  const std::vector<MappingRule>& roads() const { return roads_; }
  const MappingRule* poi(const TagLookup& tags) const { return firstMatch(pois_, tags); }
  const MappingRule* shapeArea(const TagLookup& tags) const {
    return firstMatch(shapeAreas_, tags);
  }
  const MappingRule* shapeLine(const TagLookup& tags) const {
    return firstMatch(shapeLines_, tags);
  }

 private:
  static const MappingRule* firstMatch(const std::vector<MappingRule>& rules,
                                       const TagLookup& tags);

  std::vector<MappingRule> roads_;
  std::vector<MappingRule> pois_;
  std::vector<MappingRule> shapeAreas_;
  std::vector<MappingRule> shapeLines_;
};

}  // namespace mapc
