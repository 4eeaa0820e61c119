#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RoadRenderTile;
class RoadTile;
class TileRenderBuilder;

// Traffic levels 0 to 4 are drawn with the attribute styles of these codes.
inline constexpr uint16_t kFirstTrafficLevelCode = 40;
inline constexpr int kTrafficLevels = 5;

// Builds the traffic of a road tile into the attribute queues of `codes`: lines along the
// segments, cut where the level changes, on the side the direction drives on and coloured
// by level. Without traffic the queues are emptied and marked built. False when a level's
// style is missing or a queue still awaits its commit.
bool buildTileAttributeGeometry(TileRenderBuilder& builder, std::size_t slot, RoadRenderTile& tile,
                                const std::vector<uint16_t>& codes, const RoadTile& roadTile,
                                int zoom, float density);
