/*
 * Fills the compiled map's spot heights and level-1 elevation tiles: it picks the lakes by the
 * mapping, builds one ElevationGrid and encodes a tile for each tile the box touches.
 */
#include "tools/mapc/compile/ElevationGrid.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/WorkerThreads.h"
#include "tools/mapc/format/ElevationTileWriter.h"
#include "tools/mapc/shoreline/WorldLand.h"

namespace mapc {

bool compileElevation(const CompileContext& context, const TileBox& box, const WorldLand* world,
                      unsigned jobs, CompiledMap& map, std::string& error) {
  // Lakes are the areas whose shape rule in the mapping carries kWaterAreaCode; their rings reach
  // the grid as inland water.
  std::vector<const MapArea*> lakes;
  for (const MapArea& area : context.features.areas) {
    const TagLookup tags = [&area](const char* key) { return area.tags.get(key); };
    const MappingRule* rule = context.mapping.shapeArea(tags);
    if (rule != nullptr && rule->code == kWaterAreaCode) {
      lakes.push_back(&area);
    }
  }
  ElevationGrid::WorldSea worldSea;
  if (world != nullptr) {
    // Without world land worldSea stays empty, and the grid then treats nothing beyond the box as
    // sea.
    worldSea = [world](double longitude, double latitude) {
      return !world->isLand(longitude, latitude);
    };
  }
  const ElevationGrid grid(context.features, lakes, map.dropped, std::move(worldSea));
  map.spotHeights = grid.spotHeights();
  // Cleared so the result holds only this run's tiles; with no spot heights none are made and the
  // call still succeeds.
  map.elevationTiles.clear();
  if (grid.empty()) {
    return true;
  }
  const WorkerThreads workers(jobs);
  for (const auto& [x, y] : elevationTilesOver(box)) {
    std::string bytes = elevationTileBytes(grid.tileSteps(x, y, workers));
    // An empty encoding counts as failure and stops at this tile; tiles pushed before it stay in
    // map.elevationTiles.
    if (bytes.empty()) {
      error = "cannot write the elevation tile " + elevationTileFileName(x, y, 1);
      return false;
    }
    map.elevationTiles.push_back({x, y, std::move(bytes)});
  }
  return true;
}

}  // namespace mapc
