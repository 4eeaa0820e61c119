#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapc/osm/MapFeatures.h"

namespace mapc {

// Vehicle bits of a routing record's kind byte (bits 0-2 hold the kind).
constexpr uint8_t kRoutingCars = 0x08;
constexpr uint8_t kRoutingBicycles = 0x10;
constexpr uint8_t kRoutingPedestrians = 0x20;

// Kinds of a routing record.
constexpr uint8_t kRoutingBarrier = 0;
constexpr uint8_t kRoutingMandatoryTurn = 1;
constexpr uint8_t kRoutingProhibitedTurn = 2;
constexpr uint8_t kRoutingNodeCost = 3;

// The kind bytes (kind | vehicle bits) a restriction relation's tags give, one per kind in
// kind order; empty when none applies, with `dropReason` saying why.
std::vector<uint8_t> restrictionKindBytes(const OsmTags& tags, std::string& dropReason);

// Whether a barrier node keeps cars out: its barrier stops motor vehicles and no access tag
// of the node lets them through.
bool barrierStopsCars(const OsmTags& tags);

// Whether a node is a traffic signal.
bool isTrafficSignal(const OsmTags& tags);

}  // namespace mapc
