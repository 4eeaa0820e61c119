#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tools/mapc/traffic/TrafficRoads.h"
#include "tools/trafficdata/DictionaryFileWriter.h"

namespace mapc {

// An element's provider code: tile id × 4096 + element index.
int32_t providerCodeOf(int32_t tileId, int32_t elementIndex);

// The segment dictionary by file: (tile id, flow level) → the codes of that tile's elements
// whose roads the level carries, one per element, its chain the element's segments forward
// with their lengths in whole metres. Every road tile gets a file for both levels, empty
// when the tile holds no road of the level, so that no lookup of a known tile goes
// unanswered.
std::map<std::pair<int32_t, int32_t>, std::vector<DictionaryFileRecord>> dictionaryCodes(
    const TrafficRoads& roads);

}  // namespace mapc
