/*
 * Parses the mapping table file again as JSON and checks its routing section into a RoutingTable.
 * Every road type named by the mapping's road rules must have complete speeds. Then the scaling
 * speeds, quiet factors, barrier classes and factor arrays are read. The first failure returns
 * false with a message, and the table keeps whatever was filled so far.
 */
#include "tools/mapc/routing/RoutingTable.h"

#include <json/json.h>

#include <fstream>
#include <set>

namespace mapc {

namespace {

// Speeds are whole km/h; no road of the router is faster than 400.
bool readSpeed(const Json::Value& value, int& speed) {
  // Only integers 0 to 400 inclusive pass; fractions, strings and absent members fail.
  if (!value.isInt() || value.asInt() < 0 || value.asInt() > 400) {
    return false;
  }
  speed = value.asInt();
  return true;
}

// The list must have exactly count entries. A bad entry fails the list, but entries read before it
// stay written.
bool readSpeeds(const Json::Value& list, int* speeds, size_t count) {
  if (!list.isArray() || list.size() != count) {
    return false;
  }
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    if (!readSpeed(list[i], speeds[i])) {
      return false;
    }
  }
  return true;
}

bool readFactor(const Json::Value& value, double& factor) {
  // Any non-negative number, whole or not, passes; there is no upper bound.
  if (!value.isNumeric() || value.asDouble() < 0) {
    return false;
  }
  factor = value.asDouble();
  return true;
}

bool readFactors(const Json::Value& list, double* factors, size_t count) {
  if (!list.isArray() || list.size() != count) {
    return false;
  }
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    if (!readFactor(list[i], factors[i])) {
      return false;
    }
  }
  return true;
}

bool readTypeSpeeds(const Json::Value& entry, RoadTypeSpeeds& speeds) {
  // car is read as outside then inside. foot and the bicycle arrays are written into speeds as
  // they are read, even if a later member fails.
  int car[2] = {0, 0};
  if (!entry.isObject() || !readSpeeds(entry["car"], car, 2) ||
      !readSpeed(entry["foot"], speeds.foot) ||
      !readSpeeds(entry["bicycle"], speeds.bicycle.data(), 3) ||
      !readSpeeds(entry["bicycle45"], speeds.bicycle45.data(), 3)) {
    return false;
  }
  speeds.carOutside = car[0];
  speeds.carInside = car[1];
  return true;
}

bool readBarriers(const Json::Value& list, std::vector<BarrierClassCost>& barriers) {
  // Exactly 11 entries in order: the nth must carry class n, so the classes run 1 to 11 with no
  // gaps or repeats.
  constexpr int kBarrierClasses = 11;
  if (!list.isArray() || list.size() != kBarrierClasses) {
    return false;
  }
  for (const Json::Value& entry : list) {
    BarrierClassCost barrier;
    const std::string mode = entry["mode"].asString();
    if (!entry["class"].isInt() ||
        entry["class"].asInt() != static_cast<int>(barriers.size()) + 1 ||
        !entry["name"].isString() || entry["name"].asString().empty() ||
        (mode != "ride" && mode != "walk" && mode != "carry") ||
        !readSpeed(entry["seconds"], barrier.seconds) || !entry["avoidedSeconds"].isInt() ||
        entry["avoidedSeconds"].asInt() < 0) {
      return false;
    }
    barrier.index = entry["class"].asInt();
    barrier.name = entry["name"].asString();
    barrier.mode = mode;
    barrier.avoidedSeconds = entry["avoidedSeconds"].asInt();
    barriers.push_back(barrier);
  }
  return true;
}

}  // namespace

bool loadRoutingTable(const std::string& mappingPath, const MappingTable& mapping,
                      RoutingTable& table, std::string& error) {
  std::ifstream in(mappingPath);
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string parseErrors;
  if (!Json::parseFromStream(builder, in, &root, &parseErrors)) {
    error = "cannot parse mapping table " + mappingPath + ": " + parseErrors;
    return false;
  }
  const Json::Value& routing = root["routing"];
  if (!routing.isObject()) {
    error = "the mapping table has no \"routing\" section";
    return false;
  }
  std::set<uint16_t> seen;
  for (const MappingRule& rule : mapping.roads()) {
    // Several rules can share a code. Only the first supplies the name and JSON key, so each type
    // appears once in table.types, in rule order.
    if (!seen.insert(rule.code).second) {
      continue;  // the first rule of a type names it
    }
    RoadTypeSpeeds speeds;
    speeds.type = rule.code;
    // front() requires every road rule to have at least one value.
    speeds.name = rule.values.front();
    if (!readTypeSpeeds(routing["speeds"][speeds.name], speeds)) {
      error = "road type " + std::to_string(rule.code) + " (" + speeds.name +
              ") has no complete speeds in the routing table";
      return false;
    }
    table.types.push_back(speeds);
  }
  const Json::Value& scaling = routing["bicycleScalingSpeed"];
  const Json::Value& quiet = routing["quietFactors"];
  // Scaling speeds must lie in 1 to 400; zero would give every rideable road a zero cost speed in
  // the Short bicycle files.
  if (!readSpeed(scaling["bicycle"], table.bicycleScalingSpeed) ||
      !readSpeed(scaling["bicycle45"], table.bicycle45ScalingSpeed) ||
      table.bicycleScalingSpeed == 0 || table.bicycle45ScalingSpeed == 0 ||
      !readFactor(quiet["majorRoad"], table.quietMajorRoadFactor) ||
      !readFactor(quiet["mediumRoad"], table.quietMediumRoadFactor) ||
      !readFactor(quiet["path"], table.quietPathFactor) ||
      !readBarriers(routing["barriers"], table.barriers) ||
      !readFactors(routing["surfaceFactors"], table.surfaceFactors.data(), 5) ||
      !readFactors(routing["widthFactors"], table.widthFactors.data(), 4) ||
      !readFactors(routing["lFactors"], table.lFactors.data(), 5) ||
      !readFactors(routing["ecoSlopeEnergy"], table.ecoSlopeEnergy.data(), 31)) {
    error = "the routing table's bicycle numbers are missing or out of range";
    return false;
  }
  return true;
}

}  // namespace mapc
