#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/compile/AreaIndex.h"
#include "tools/mapc/compile/ElevationGrid.h"
#include "tools/mapc/compile/MappingTable.h"
#include "tools/mapc/osm/MapFeatures.h"

namespace mapc {

class WorldLand;

enum class TileKind { Road, Shape, POI };

// What the manifest lists per tile; the counts are those the engine's decoders see.
struct TileCounts {
  uint64_t elements = 0;
  uint64_t segments = 0;
  uint64_t points = 0;
  uint64_t pois = 0;
  uint64_t lines = 0;
  uint64_t polygons = 0;
  uint64_t recordsA = 0;
  uint64_t recordsB = 0;
  uint64_t linkRecords = 0;
};

struct CompiledTile {
  TileKind kind = TileKind::Road;
  uint32_t id = 0;
  uint8_t level = 0;
  TileBox box;
  std::string body;  // the tile body before storing
  TileCounts counts;
};

// A road tile's text bucket (bucket id = the tile's high id part).
struct CompiledBucket {
  uint32_t id = 0;
  std::string blob;
};

// A level-1 elevation tile, written to the data folder's "world" folder that every
// version shares.
struct ElevationTileFile {
  int32_t x = 0;
  int32_t y = 0;
  std::string bytes;
};

// A restriction or node-cost record of the road tiles' table A or B, as the manifest lists
// it: the relation or node it came from and every tile that holds it.
struct RoutingRecord {
  bool fromRelation = false;
  int64_t sourceId = 0;  // relation id, else node id
  char table = 'A';
  uint8_t kind = 0;
  uint8_t classByte = 0;
  std::vector<uint32_t> tiles;  // ascending
  int32_t viaX = 0;
  int32_t viaY = 0;
  uint8_t viaKey = 0;
};

// Everything of one map version, before it is written to disk.
struct CompiledMap {
  std::vector<CompiledTile> tiles;  // roads, then shapes, then POIs, each by id
  std::vector<CompiledBucket> buckets;
  std::string attributes;
  std::string bikeAttributes;
  std::map<std::string, uint64_t> dropped;  // what the input held that could not be written
  // Road elements that no country boundary of the input holds.
  uint64_t roadElementsInDefaultCountry = 0;
  // Routing records in table order, and the restrictions that could not be written.
  std::vector<RoutingRecord> routingRecords;
  std::map<std::string, uint64_t> routingDropped;
  // Elevation.
  std::vector<SpotHeight> spotHeights;
  std::vector<ElevationTileFile> elevationTiles;  // column by column
};

struct CompileSettings {
  int32_t defaultCountry = 0;
};

// Shared by the three tile kinds: positions on the Mercator grid and the areas that give
// roads and POIs their country and urban class.
struct CompileContext {
  const MapFeatures& features;
  const MappingTable& mapping;
  CompileSettings settings;
  AreaIndex countries;  // value: country number
  AreaIndex urbanAreas;
};

// The places that parent links name: POIs of ranked place categories (country > state >
// city, town, village > suburb > neighbourhood) with their polygons, and the suburb and
// neighbourhood POIs for points in no polygon. Filled by compilePOIs.
class ParentAreas {
 public:
  static int rankOf(uint16_t category);
  void addArea(std::vector<std::vector<MercatorPoint>> rings, uint32_t link, int rank);
  void addQuarter(MercatorPoint position, uint32_t link);
  // The link of the smallest polygon holding the point among those ranked above `rank`
  // (0: among all); for unranked points the nearest quarter within 1 km when no polygon
  // holds it; else 0.
  uint32_t parentOf(MercatorPoint point, int rank) const;

 private:
  AreaIndex polygons_;  // value: index into links_ and ranks_
  std::vector<uint32_t> links_;
  std::vector<int> ranks_;
  std::vector<std::pair<MercatorPoint, uint32_t>> quarters_;
};

MercatorPoint toMercator(const OsmLocation& location);
// A box given in degrees on the Mercator grid, rounded outward so that it holds every
// point of the degree box.
TileBox mercatorBoxOf(double west, double south, double east, double north);
TileBox boxOf(const std::vector<MercatorPoint>& points);
void extendBox(TileBox& box, const TileBox& other);

// Each appends its tiles to `map` (ids 1..N per kind) and returns false with `error` set
// when a capacity or id range cannot be kept.
bool compilePOIs(const CompileContext& context, CompiledMap& map, ParentAreas& parents,
                 std::string& error);
bool compileRoads(const CompileContext& context, const ParentAreas& parents, CompiledMap& map,
                  std::string& error);
bool compileShapes(const CompileContext& context, CompiledMap& map, std::string& error);

// The shape code of the areas of inland water: lakes, reservoirs, rivers' areas.
constexpr uint16_t kWaterAreaCode = 1003;

// The elevation tiles of every level-1 square that `box` touches, from the extract's spot
// heights (none without any); the sea and the water areas lie at 0 m, and beyond the
// extract's box so does the world's sea when `world` is given.
bool compileElevation(const CompileContext& context, const TileBox& box, const WorldLand* world,
                      unsigned jobs, CompiledMap& map, std::string& error);

// Reads the areas that set countries and urban classes.
void indexAreas(CompileContext& context);

}  // namespace mapc
