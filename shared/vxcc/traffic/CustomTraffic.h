#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "shared/vxcc/data/access/SegmentTraffic.h"
#include "shared/vxcc/traffic/Incident.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

// Everything one custom traffic file says, built whole before it replaces the custom stores.
struct CustomTrafficContent {
  std::map<int32_t, SegmentSpeeds> flow;
  std::map<int32_t, std::vector<Incident>> incidents;
  CustomSegmentIncidents segmentIncidents;
  // The tiles of flow lines, in order of first appearance.
  std::vector<uint32_t> changedTiles;
};

// The tile an incident at a position belongs to; false when no tile lies there.
using IncidentTileFinder = std::function<bool(double longitude, double latitude, int32_t& tileId)>;

// Reads a custom traffic file: flow lines "Tile %d segment %d dir %d closed %d speed %d
// splitpoints 0" and incident lines (starting with "i") each followed by its segment lines
// "t %d s %d d %d". Lines end at line feeds (a carriage return before one is dropped);
// lines that do not give every field, and flow lines out of range, are skipped. An incident
// counts only the segment lines that follow it, whatever its count says.
CustomTrafficContent parseCustomTraffic(std::string_view text, const IncidentTileFinder& findTile);
