/*
 * Runs the compile subcommand from options to published output. The input features are read and
 * their areas indexed. POI, road and shape tiles are then compiled into one CompiledMap and
 * grouped by kind, followed by elevation over the land box. publish writes the version folder,
 * elevation and world-texture tiles, a JSON manifest, any requested map packages and, when asked,
 * a service tree, all into a StagedOutput whose commit moves them into place last. Failures print
 * a single line and give exit code 1; bad arguments give 2.
 */
#include "tools/mapc/compile/CompileCommand.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "tools/mapc/compile/CompileOptions.h"
#include "tools/mapc/compile/ElevationTileFiles.h"
#include "tools/mapc/compile/EmptySearchIndex.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/MapPackageExtract.h"
#include "tools/mapc/compile/MetaFiles.h"
#include "tools/mapc/compile/ServiceTreeWriter.h"
#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/compile/TextureTileFiles.h"
#include "tools/mapc/compile/TileForms.h"
#include "tools/mapc/compile/WorkerThreads.h"
#include "tools/mapc/format/ElevationTileWriter.h"
#include "tools/mapc/shoreline/WorldLand.h"

namespace mapc {

namespace {

namespace fs = std::filesystem;

// A value outside the three cases falls out of the switch and names no kind.
const char* kindName(TileKind kind) {
  switch (kind) {
    case TileKind::Road:
      return "road";
    case TileKind::Shape:
      return "shape";
    case TileKind::POI:
      return "poi";
  }
  return "";
}

Json::Value countsJson(const TileCounts& counts) {
  Json::Value value(Json::objectValue);
  value["elements"] = Json::UInt64(counts.elements);
  value["segments"] = Json::UInt64(counts.segments);
  value["points"] = Json::UInt64(counts.points);
  value["pois"] = Json::UInt64(counts.pois);
  value["lines"] = Json::UInt64(counts.lines);
  value["polygons"] = Json::UInt64(counts.polygons);
  value["recordsA"] = Json::UInt64(counts.recordsA);
  value["recordsB"] = Json::UInt64(counts.recordsB);
  value["linkRecords"] = Json::UInt64(counts.linkRecords);
  return value;
}

// Goes field by field like countsJson; a counter added to TileCounts is neither summed nor written
// until both list it.
void addCounts(TileCounts& total, const TileCounts& counts) {
  total.elements += counts.elements;
  total.segments += counts.segments;
  total.points += counts.points;
  total.pois += counts.pois;
  total.lines += counts.lines;
  total.polygons += counts.polygons;
  total.recordsA += counts.recordsA;
  total.recordsB += counts.recordsB;
  total.linkRecords += counts.linkRecords;
}

// Elevation: each spot height with the sample that holds its height, and the tiles.
Json::Value elevationJson(const CompiledMap& map) {
  Json::Value value(Json::objectValue);
  Json::Value& spots = value["spotHeights"] = Json::Value(Json::arrayValue);
  for (const SpotHeight& spot : map.spotHeights) {
    Json::Value entry(Json::objectValue);
    entry["id"] = Json::Int64(spot.id);
    // Locations are integer degrees ×1e7, so 515000000 is written as 51.5.
    entry["lon"] = spot.location.lon * 1e-7;
    entry["lat"] = spot.location.lat * 1e-7;
    const MercatorPoint position = toMercator(spot.location);
    entry["x"] = position.x;
    entry["y"] = position.y;
    entry["ele"] = spot.metres;
    entry["name"] = spot.name;
    entry["sampleX"] = spot.sample.x;
    entry["sampleY"] = spot.sample.y;
    spots.append(entry);
  }
  Json::Value& tiles = value["tiles"] = Json::Value(Json::arrayValue);
  for (const ElevationTileFile& tile : map.elevationTiles) {
    Json::Value entry(Json::objectValue);
    // Every elevation tile is listed at level 1, the same level used for its file name and id.
    entry["file"] = std::string(kElevationFolder) + "/" + elevationTileFileName(tile.x, tile.y, 1);
    entry["id"] = elevationTileId(tile.x, tile.y, 1);
    entry["x"] = tile.x;
    entry["y"] = tile.y;
    entry["level"] = 1;
    entry["bytes"] = Json::UInt64(tile.bytes.size());
    tiles.append(entry);
  }
  return value;
}

// Every restriction and node-cost record of the road tiles, and the restrictions dropped.
Json::Value routingJson(const CompiledMap& map) {
  Json::Value value(Json::objectValue);
  Json::Value& records = value["records"] = Json::Value(Json::arrayValue);
  for (const RoutingRecord& record : map.routingRecords) {
    Json::Value entry(Json::objectValue);
    // The key for the source id tells which kind of source it came from: relation or node.
    entry[record.fromRelation ? "relation" : "node"] = Json::Int64(record.sourceId);
    // The table byte is written as a one-character string.
    entry["table"] = std::string(1, record.table);
    entry["kind"] = record.kind;
    entry["class"] = record.classByte;
    Json::Value& tiles = entry["tiles"] = Json::Value(Json::arrayValue);
    for (const uint32_t tile : record.tiles) {
      tiles.append(tile);
    }
    Json::Value& via = entry["via"] = Json::Value(Json::objectValue);
    via["x"] = record.viaX;
    via["y"] = record.viaY;
    via["key"] = record.viaKey;
    records.append(entry);
  }
  Json::Value& dropped = value["dropped"] = Json::Value(Json::objectValue);
  for (const auto& [what, count] : map.routingDropped) {
    dropped[what] = Json::UInt64(count);
  }
  return value;
}

// The manifest's compressed flag is the negation of options.raw.
std::string manifestOf(const CompiledMap& map, const CompileOptions& options) {
  Json::Value root(Json::objectValue);
  root["version"] = options.version;
  root["compressed"] = !options.raw;
  Json::Value& tiles = root["tiles"] = Json::Value(Json::arrayValue);
  TileCounts total;
  // Tile entries keep map.tiles order, which runCompileCommand has grouped by kind; the totals add
  // up every tile.
  for (const CompiledTile& tile : map.tiles) {
    Json::Value entry = countsJson(tile.counts);
    entry["id"] = tile.id;
    entry["kind"] = kindName(tile.kind);
    entry["level"] = tile.level;
    Json::Value& box = entry["box"] = Json::Value(Json::arrayValue);
    for (const int32_t edge : {tile.box.x0, tile.box.y0, tile.box.x1, tile.box.y1}) {
      box.append(edge);
    }
    tiles.append(entry);
    addCounts(total, tile.counts);
  }
  root["totals"] = countsJson(total);
  Json::Value& dropped = root["dropped"] = Json::Value(Json::objectValue);
  for (const auto& [what, count] : map.dropped) {
    dropped[what] = Json::UInt64(count);
  }
  root["elevation"] = elevationJson(map);
  root["routing"] = routingJson(map);
  Json::StreamWriterBuilder builder;
  // Uses one-space indentation, with a final newline after the document.
  builder["indentation"] = " ";
  return Json::writeString(builder, root) + "\n";
}

bool writeVersionFolder(const CompiledMap& map, const std::vector<MetaFile>& metaFiles, bool raw,
                        const WorkerThreads& workers, const fs::path& folder,
                        std::vector<std::string>& containers, std::string& error) {
  // Meta files go under folder/meta and the tiles under folder/cache; containers is handed to
  // writeCacheFolder and later read by package extraction and the service tree.
  const fs::path meta = folder / "meta";
  const fs::path cache = folder / "cache";
  std::error_code code;
  fs::create_directories(meta, code);
  fs::create_directories(cache, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return false;
  }
  // The first file that cannot be written stops the whole version folder.
  for (const auto& [name, bytes] : metaFiles) {
    if (!writeFile(meta / name, bytes)) {
      error = "cannot write " + (meta / name).string();
      return false;
    }
  }
  return writeCacheFolder(map, raw, cache, workers, containers, error);
}

// The extract's box from the input's header, else the box of everything compiled. World
// textures show land inside it.
TileBox landBoxOf(const MapFeatures& features, const CompiledMap& map) {
  // The header corners are in degrees ×1e7 and are scaled to degrees for mercatorBoxOf.
  if (features.hasBox) {
    return mercatorBoxOf(features.boxMin.lon * 1e-7, features.boxMin.lat * 1e-7,
                         features.boxMax.lon * 1e-7, features.boxMax.lat * 1e-7);
  }
  // Starts inverted, so with no compiled tiles the box stays inverted.
  TileBox box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
              std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  for (const CompiledTile& tile : map.tiles) {
    extendBox(box, tile.box);
  }
  return box;
}

bool checkRawRoads(const CompiledMap& map, const std::set<uint32_t>& rawRoads, std::string& error) {
  // Each id given with --raw-roads must be a compiled road tile; std::set iterates in order, so
  // the smallest unmatched id is the one reported.
  std::set<uint32_t> missing = rawRoads;
  for (const CompiledTile& tile : map.tiles) {
    if (tile.kind == TileKind::Road) {
      missing.erase(tile.id);
    }
  }
  if (!missing.empty()) {
    error = "--raw-roads names no road tile " + std::to_string(*missing.begin());
    return false;
  }
  return true;
}

// Every output is staged first and moved into place only when all of them are complete.
bool publish(const CompiledMap& map, const TileBox& land, const WorldLand* world,
             const CompileOptions& options, std::string& error) {
  // Checked first, so a bad --raw-roads fails before anything is staged.
  if (!checkRawRoads(map, options.rawRoads, error)) {
    return false;
  }
  TextureLand textureLand{land, {}};
  if (world != nullptr) {
    // Captures the WorldLand pointer, so the WorldLand has to outlive every use of textureLand;
    // without a world the function stays empty.
    textureLand.world = [world](double latitude, const std::vector<double>& longitudes,
                                std::vector<uint8_t>& landBytes) {
      world->landAlongParallel(latitude, longitudes, landBytes);
    };
  }
  StagedOutput staged;
  const fs::path root(options.output);
  const std::vector<MetaFile> metaFiles = metaFilesOf(map, options.version);
  std::vector<std::string> containers;
  // The version folder is staged under v1/<version>, with a WorkerThreads pool made for this call
  // only.
  if (!writeVersionFolder(map, metaFiles, options.raw, WorkerThreads(options.jobs),
                          staged.stage(root / "v1" / options.version), containers, error)) {
    return false;
  }
  // Elevation tiles go to a folder beside the versions under v1, not inside this version.
  if (!writeElevationTileFiles(staged.stage(root / "v1" / kElevationFolder), map.elevationTiles,
                               error)) {
    return false;
  }
  // The world texture tiles over the extract, where the data folder keeps them beside its
  // versions, as a device that installed the map has them.
  std::vector<TextureTile> textureTiles;
  if (!landTextureTilesOver(land, textureLand, textureTiles, error) ||
      !writeTextureTileFiles(staged.stage(root / "v1" / kTextureFolder), textureTiles, error)) {
    return false;
  }
  const fs::path manifest = staged.stage(root / "mapc-manifest.json");
  if (!writeFile(manifest, manifestOf(map, options))) {
    error = "cannot write " + manifest.string();
    return false;
  }

  // Sized once and never grown below, so the &packages[p] pointers given to the service tree stay
  // valid.
  std::vector<MapPackageFiles> packages(options.packages.size());
  for (size_t p = 0; p < packages.size(); ++p) {
    const PackageRequest& request = options.packages[p];
    // Each package request gives its box in degrees as west, south, east, north.
    const TileBox box = mercatorBoxOf(request.west, request.south, request.east, request.north);
    if (!extractMapPackage(map, containers, options.rawRoads, box, textureLand, packages[p],
                           error)) {
      return false;
    }
    // Each package folder gets its files and an empty search index; a failure in any package stops
    // the publish.
    const fs::path folder = staged.stage(fs::path(options.packageFolder) / request.name);
    if (!writeMapPackageFolder(folder, request.name, packages[p], error) ||
        !writeEmptySearchIndex(folder, request.name, error)) {
      return false;
    }
  }

  if (!options.serviceTree.empty()) {
    ServiceTreeContents contents;
    contents.version = options.version;
    contents.metaFiles = metaFiles;
    contents.map = &map;
    contents.containers = &containers;
    contents.rawRoads = options.rawRoads;
    contents.versionListLines = options.versionListLines;
    contents.versionFileNames = options.versionFileNames;
    // The catalog layout is read only when a path is given; otherwise it is left unset.
    if (!options.catalogLayout.empty()) {
      contents.catalogLayout.emplace();
      if (!readCatalogLayout(options.catalogLayout, *contents.catalogLayout, error)) {
        return false;
      }
    }
    contents.textures = textureTiles;
    // The service offers every texture tile that a package holds, once.
    std::map<TextureTileKey, std::string> textures;
    // emplace never replaces a key, so a package's copy of a tile wins over the extract's own, and
    // the std::map hands the tiles back sorted by key, each key once.
    for (size_t p = 0; p < packages.size(); ++p) {
      contents.packages.emplace_back(options.packages[p], &packages[p]);
      for (const TextureTile& tile : packages[p].textures) {
        textures.emplace(tile.key, tile.bytes);
      }
    }
    for (const TextureTile& tile : contents.textures) {
      textures.emplace(tile.key, tile.bytes);
    }
    // The extract's tiles are rebuilt from the merged map, with the bytes moved out of it.
    contents.textures.clear();
    for (auto& [key, bytes] : textures) {
      contents.textures.push_back({key, std::move(bytes)});
    }
    if (!stageServiceTree(options.serviceTree, contents, staged, error)) {
      return false;
    }
  }
  return staged.commit(error);
}

}  // namespace

int runCompileCommand(int argc, char** argv) {
  // Only a lone --help prints usage to stdout and exits 0; a parse failure prints it to stderr and
  // exits 2.
  if (argc == 1 && std::string(argv[0]) == "--help") {
    std::printf("%s", kCompileUsage);
    return 0;
  }
  CompileOptions options;
  if (!parseCompileOptions(argc, argv, options)) {
    std::fprintf(stderr, "%s", kCompileUsage);
    return 2;
  }
  MappingTable mapping;
  std::string error;
  if (!mapping.load(options.mapping, error)) {
    std::fprintf(stderr, "mapc compile: %s\n", error.c_str());
    return 1;
  }
  MapFeatures features;
  try {
    // readMapFeatures reports failure by throwing, unlike the steps around it that return false
    // with error.
    features = readMapFeatures(options.input, options.jobs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapc compile: cannot read %s: %s\n", options.input.c_str(), e.what());
    return 1;
  }
  CompileContext context{features, mapping, {}, {}, {}};
  // The default country, given as a code, is stored as its table number.
  context.settings.defaultCountry = CountryCodeTable::numberOf(options.defaultCountry);
  indexAreas(context);
  CompiledMap map;
  map.dropped.insert(features.dropped.begin(), features.dropped.end());
  // Roads link to the place areas, so POIs are placed first.
  ParentAreas parents;
  // The chain stops at the first failing step, whose message is left in error.
  if (!compilePOIs(context, map, parents, error) || !compileRoads(context, parents, map, error) ||
      !compileShapes(context, map, error)) {
    std::fprintf(stderr, "mapc compile: %s\n", error.c_str());
    return 1;
  }
  // The sort is stable, so each kind keeps its compile order; the counts below take kinds 0, 1 and
  // 2 as road, shape and POI.
  std::stable_sort(map.tiles.begin(), map.tiles.end(),
                   [](const CompiledTile& a, const CompiledTile& b) { return a.kind < b.kind; });
  // Taken after compiling, since without a header box it is the union of the compiled tiles.
  const TileBox land = landBoxOf(features, map);
  WorldLand world;
  const bool hasWorld = !options.shoreline.empty();
  // The shoreline is read only when given; otherwise elevation and publish get a null world.
  if ((hasWorld && !world.read(options.shoreline, error)) ||
      !compileElevation(context, land, hasWorld ? &world : nullptr, options.jobs, map, error) ||
      !publish(map, land, hasWorld ? &world : nullptr, options, error)) {
    std::fprintf(stderr, "mapc compile: %s\n", error.c_str());
    return 1;
  }
  size_t counts[3] = {0, 0, 0};
  for (const CompiledTile& tile : map.tiles) {
    ++counts[static_cast<int>(tile.kind)];
  }
  std::printf("mapc compile: version %s: %zu road, %zu shape, %zu POI tiles\n",
              options.version.c_str(), counts[0], counts[1], counts[2]);
  // A warning only: the exit code stays 0.
  if (map.roadElementsInDefaultCountry > 0) {
    std::fprintf(stderr,
                 "mapc compile: warning: %llu road elements lie in no country boundary of the "
                 "input and take the default country %s\n",
                 static_cast<unsigned long long>(map.roadElementsInDefaultCountry),
                 options.defaultCountry.c_str());
  }
  return 0;
}

}  // namespace mapc
