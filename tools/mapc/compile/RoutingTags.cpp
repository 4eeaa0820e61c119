/*
 * Reads OSM tags into routing facts. restrictionKindBytes turns a restriction relation's tags into
 * kind bytes: the turn kind OR'd with vehicle bits, minus the vehicles the except tag names.
 * barrierStopsCars decides whether a barrier node blocks cars, given its access tags, and
 * isTrafficSignal flags signal nodes. The anonymous helpers map vehicle names to bits and split
 * the except list.
 */
#include "tools/mapc/compile/RoutingTags.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <sstream>

#include "tools/mapc/compile/TagValue.h"

namespace mapc {

namespace {

// A plain restriction binds cars; bicycles and pedestrians follow their own forms.
struct RestrictionKey {
  const char* key;
  uint8_t vehicles;
};
constexpr RestrictionKey kRestrictionKeys[] = {
    {"restriction", kRoutingCars},
    {"restriction:motorcar", kRoutingCars},
    {"restriction:motor_vehicle", kRoutingCars},
    {"restriction:bicycle", kRoutingBicycles},
    {"restriction:foot", kRoutingPedestrians},
};

uint8_t vehiclesNamed(const std::string& name) {
  if (name == "motorcar" || name == "motor_vehicle") {
    return kRoutingCars;
  }
  if (name == "vehicle") {
    return kRoutingCars | kRoutingBicycles;
  }
  if (name == "bicycle") {
    return kRoutingBicycles;
  }
  if (name == "foot") {
    return kRoutingPedestrians;
  }
  return 0;  // buses, taxis and the like: the router drives none of them
}

// Splits on ';', trims spaces and ORs the bits of each name, so unknown or blank names add
// nothing. For example "bicycle; foot" gives 0x10 | 0x20 = 0x30, and a null tag gives 0.
uint8_t exceptedVehicles(const char* except) {
  uint8_t vehicles = 0;
  if (except != nullptr) {
    std::istringstream list(except);
    for (std::string name; std::getline(list, name, ';');) {
      const size_t first = name.find_first_not_of(' ');
      const size_t last = name.find_last_not_of(' ');
      // An item of only spaces has first == npos and is skipped rather than passed to substr.
      vehicles |=
          first == std::string::npos ? 0 : vehiclesNamed(name.substr(first, last - first + 1));
    }
  }
  return vehicles;
}

bool startsWith(const char* value, const char* prefix) {
  return std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

std::vector<uint8_t> restrictionKindBytes(const OsmTags& tags, std::string& dropReason) {
  // std::map keeps its keys ascending, so a mandatory byte (kind 1) always comes before a
  // prohibited one (kind 2).
  std::map<uint8_t, uint8_t> vehiclesOfKind;
  bool tagged = false;
  for (const RestrictionKey& entry : kRestrictionKeys) {
    const char* value = tags.get(entry.key);
    if (value == nullptr) {
      continue;
    }
    tagged = true;
    // A value that starts with neither "no_" nor "only_" still marks the relation as tagged but
    // adds no kind. That leads to the "no turn kind" drop when nothing else applies.
    if (startsWith(value, "no_")) {
      vehiclesOfKind[kRoutingProhibitedTurn] |= entry.vehicles;
    } else if (startsWith(value, "only_")) {
      vehiclesOfKind[kRoutingMandatoryTurn] |= entry.vehicles;
    }
  }
  if (!tagged) {
    dropReason = tags.get("restriction:conditional") != nullptr
                     ? "restrictions with only a conditional"
                     : "restrictions without a restriction";
    return {};
  }
  if (vehiclesOfKind.empty()) {
    dropReason = "restrictions of no turn kind";
    return {};
  }
  const uint8_t excepted = exceptedVehicles(tags.get("except"));
  std::vector<uint8_t> kindBytes;
  for (const auto& [kind, vehicles] : vehiclesOfKind) {
    // Example: restriction=no_left_turn with except=bicycle gives vehicles 0x08, excepted 0x10 and
    // bound 0x08, so the byte is 2 | 0x08 = 0x0A. With except=vehicle, bound would be 0 and the
    // kind would be dropped.
    if (const uint8_t bound = vehicles & ~excepted; bound != 0) {
      kindBytes.push_back(static_cast<uint8_t>(kind | bound));
    }
  }
  if (kindBytes.empty()) {
    dropReason = "restrictions that bind no routed vehicle";
  }
  return kindBytes;
}

bool barrierStopsCars(const OsmTags& tags) {
  if (!isOneOf(tags.get("barrier"),
               {"bollard", "block", "chain", "cycle_barrier", "stile", "kissing_gate", "turnstile",
                "full-height_turnstile", "motorcycle_barrier", "jersey_barrier", "log", "rope",
                "debris", "bus_trap", "sump_buster"})) {
    return false;
  }
  // The most specific access tag present decides.
  for (const char* key : {"motorcar", "motor_vehicle", "vehicle", "access"}) {
    if (const char* value = tags.get(key)) {
      // Only the first key present counts, so motorcar=no overrides access=yes. An unlisted value
      // such as "no" or "private" keeps cars out.
      return !isOneOf(value, {"yes", "permissive", "designated", "destination", "customers"});
    }
  }
  return true;
}

bool isTrafficSignal(const OsmTags& tags) {
  return isOneOf(tags.get("highway"), {"traffic_signals"});
}

}  // namespace mapc
