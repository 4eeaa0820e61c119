/*
 * Turns the road elements into segment dictionary records grouped by (tile id, flow level): one
 * record per element, with its code from providerCodeOf and a chain of the element's segments in
 * stored order.
 */
#include "tools/mapc/traffic/DictionaryCodes.h"

#include <cmath>

#include "tools/mapc/traffic/FlowSituation.h"

namespace mapc {

namespace {

// Room for 4096 element indices per tile: tile 7, element 5 gives 7 × 4096 + 5 = 28677, and codes
// stay distinct while element indices stay below 4096.
constexpr int32_t kElementsPerTile = 4096;
constexpr int32_t kFlowLevels[] = {1, 3};

}  // namespace

int32_t providerCodeOf(int32_t tileId, int32_t elementIndex) {
  return tileId * kElementsPerTile + elementIndex;
}

std::map<std::pair<int32_t, int32_t>, std::vector<DictionaryFileRecord>> dictionaryCodes(
    const TrafficRoads& roads) {
  std::map<std::pair<int32_t, int32_t>, std::vector<DictionaryFileRecord>> files;
  for (const TrafficRoadTile& tile : roads.tiles) {
    for (const int32_t level : kFlowLevels) {
      // Creating both keys up front gives a tile an empty list for any level it has no roads of.
      files[{tile.tileId, level}];
    }
  }
  for (const TrafficRoadElement& element : roads.elements) {
    DictionaryFileRecord code;
    code.code = providerCodeOf(element.tileId, element.elementIndex);
    for (const std::size_t index : element.segments) {
      const TrafficRoadSegment& segment = roads.segments[index];
      // Length rounded to the nearest whole metre, halves away from zero, so 12.5 m becomes 13.
      code.entry.chain.push_back({segment.tileId, segment.segmentIndex,
                                  static_cast<int32_t>(std::lround(segment.lengthMetres)), 0});
    }
    files[{element.tileId, flowLevelOf(element.roadLevel)}].push_back(std::move(code));
  }
  return files;
}

}  // namespace mapc
