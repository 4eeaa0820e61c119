#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/traffic/Incident.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"

// What a traffic dump file holds, as its import reads it back: flow tiles, incident tables
// and the routing entries of incidents per affected tile. Custom sections come back as plain
// downloaded ones.
struct TrafficDumpContent {
  // In file order; of two sections of one tile the later one counts.
  std::vector<std::shared_ptr<const TileTrafficInfo>> flowTiles;
  // Two sections of one tile add up.
  std::map<int32_t, IncidentTable> incidentTiles;
  // The tiles of the incident sections in file order, each once.
  std::vector<uint32_t> incidentTileIds;
  IncidentRoutingByTile routing;
};

// Lines longer than this are cut to it; the rest of such a line is skipped.
inline constexpr std::size_t kMaxTrafficDumpLineBytes = 64u * 1024u;

// Reads a dump from its start (the header and the empty line after it are skipped). Each part
// ends at its closing line or at the first line that does not start one of its sections;
// counts in the file only say how many lines to read, a flow or routing line that does not
// give every number of its format leaves the numbers of the line before it, and an incident
// line gives 0 for what it lacks. Segments that a flow entry
// or a routing entry cannot name (outside the keys of their records) are skipped; split
// positions are read back to the nearest step of 1/255, and an incident line cut before its
// closed number is not closed.
TrafficDumpContent readTrafficDump(std::FILE* file);
