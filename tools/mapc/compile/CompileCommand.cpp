#include "tools/mapc/compile/CompileCommand.h"

#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/data/CountryCodeTable.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/format/StoredTileWriter.h"
#include "tools/mapc/format/TileIndexTreeWriter.h"

namespace mapc {

namespace {

namespace fs = std::filesystem;

struct CompileOptions {
  std::string input;
  std::string output;
  std::string mapping = MAPC_MAPPING_FILE;
  std::string version = "20150413";
  bool raw = false;
  std::string defaultCountry = "FR";
};

bool isVersion(const std::string& text) {
  return text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool parseOptions(int argc, char** argv, CompileOptions& options) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--raw") {
      options.raw = true;
    } else if (arg == "--input" && hasValue) {
      options.input = argv[++i];
    } else if (arg == "--output" && hasValue) {
      options.output = argv[++i];
    } else if (arg == "--version" && hasValue) {
      options.version = argv[++i];
    } else if (arg == "--default-country" && hasValue) {
      options.defaultCountry = argv[++i];
    } else if (arg == "--mapping" && hasValue) {
      options.mapping = argv[++i];
    } else {
      return false;
    }
  }
  return !options.input.empty() && !options.output.empty() && isVersion(options.version) &&
         CountryCodeTable::numberOf(options.defaultCountry) > 0;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// The elevation index without any level: the engine loads it and finds no tile.
std::string emptyElevationIndex() {
  std::string bytes(32, '\0');
  bytes[8] = 32;  // the (empty) entry table starts after the head
  return bytes;
}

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

const char* extensionOf(TileKind kind) {
  switch (kind) {
    case TileKind::Road:
      return ".rng";
    case TileKind::Shape:
      return ".sng";
    case TileKind::POI:
      return ".spt";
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

std::string manifestOf(const CompiledMap& map, const CompileOptions& options) {
  Json::Value root(Json::objectValue);
  root["version"] = options.version;
  root["compressed"] = !options.raw;
  Json::Value& tiles = root["tiles"] = Json::Value(Json::arrayValue);
  TileCounts total;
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
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  return Json::writeString(builder, root) + "\n";
}

std::string treeOf(const CompiledMap& map, TileKind kind) {
  std::vector<TreeItem> items;
  for (const CompiledTile& tile : map.tiles) {
    if (tile.kind == kind) {
      items.push_back({tile.id, tile.level, tile.box});
    }
  }
  return writeTileIndexTree(std::move(items));
}

// Each LZMA encoder start clears a dictionary-sized match finder, which dominates the
// compile; the tiles are independent, so they are stored on all cores. The output does not
// depend on the thread count.
std::vector<std::string> storeTiles(const std::vector<CompiledTile>& tiles, bool compress) {
  std::vector<std::string> stored(tiles.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t t = next++; t < tiles.size(); t = next++) {
      stored[t] = storedTileBytes(tiles[t].body, compress);
    }
  };
  const unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < threadCount; ++i) {
    threads.emplace_back(work);
  }
  work();
  for (std::thread& thread : threads) {
    thread.join();
  }
  return stored;
}

bool writeVersionFolder(const CompiledMap& map, const CompileOptions& options,
                        const fs::path& folder, std::string& error) {
  const fs::path meta = folder / "meta";
  const fs::path cache = folder / "cache";
  std::error_code code;
  fs::create_directories(meta, code);
  fs::create_directories(cache, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return false;
  }
  const std::pair<const char*, std::string> metaFiles[] = {
      {"roads", treeOf(map, TileKind::Road)},  {"shapes", treeOf(map, TileKind::Shape)},
      {"pois", treeOf(map, TileKind::POI)},    {"attributes", map.attributes},
      {"bikeAttributes", map.bikeAttributes},  {"elevations", emptyElevationIndex()},
      {"version.txt", options.version + "\n"},
  };
  for (const auto& [name, bytes] : metaFiles) {
    if (!writeFile(meta / name, bytes)) {
      error = "cannot write " + (meta / name).string();
      return false;
    }
  }
  const std::vector<std::string> storedTiles = storeTiles(map.tiles, !options.raw);
  for (size_t t = 0; t < map.tiles.size(); ++t) {
    const CompiledTile& tile = map.tiles[t];
    const std::string& stored = storedTiles[t];
    const fs::path path = cache / (std::to_string(tile.id) + extensionOf(tile.kind));
    if (stored.empty() || !writeFile(path, stored)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  for (const CompiledBucket& bucket : map.buckets) {
    const fs::path path = cache / (std::to_string(bucket.id) + ".tstext");
    if (!writeFile(path, bucket.blob)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

// Builds beside the target and renames into place, so a failed run leaves no partial
// version folder.
bool publish(const CompiledMap& map, const CompileOptions& options, std::string& error) {
  const fs::path root(options.output);
  const fs::path versions = root / "v1";
  const fs::path target = versions / options.version;
  const fs::path partial = versions / ("." + options.version + ".partial");
  std::error_code code;
  fs::remove_all(partial, code);
  if (!writeVersionFolder(map, options, partial, error)) {
    fs::remove_all(partial, code);
    return false;
  }
  const fs::path manifest = root / "mapc-manifest.json";
  const fs::path manifestPartial = root / ".mapc-manifest.json.partial";
  if (!writeFile(manifestPartial, manifestOf(map, options))) {
    fs::remove_all(partial, code);
    fs::remove(manifestPartial, code);
    error = "cannot write " + manifest.string();
    return false;
  }
  fs::remove_all(target, code);
  fs::rename(partial, target, code);
  if (code) {
    error = "cannot move " + partial.string() + " into place: " + code.message();
    fs::remove_all(partial, code);
    fs::remove(manifestPartial, code);
    return false;
  }
  fs::rename(manifestPartial, manifest, code);
  if (code) {
    error = "cannot move the manifest into place: " + code.message();
    return false;
  }
  return true;
}

}  // namespace

int runCompileCommand(int argc, char** argv) {
  CompileOptions options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: mapc compile --input PBF --output FOLDER [--version YYYYMMDD] [--raw] "
                 "[--default-country CC] [--mapping FILE]\n");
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
    features = readMapFeatures(options.input);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapc compile: cannot read %s: %s\n", options.input.c_str(), e.what());
    return 1;
  }
  CompileContext context{features, mapping, {}, {}, {}};
  context.settings.defaultCountry = CountryCodeTable::numberOf(options.defaultCountry);
  indexAreas(context);
  CompiledMap map;
  if (features.droppedWays > 0) {
    map.dropped["ways with fewer than two present nodes"] = features.droppedWays;
  }
  // Roads link to the place areas, so POIs are placed first.
  ParentAreas parents;
  if (!compilePOIs(context, map, parents, error) || !compileRoads(context, parents, map, error) ||
      !compileShapes(context, map, error)) {
    std::fprintf(stderr, "mapc compile: %s\n", error.c_str());
    return 1;
  }
  std::stable_sort(map.tiles.begin(), map.tiles.end(),
                   [](const CompiledTile& a, const CompiledTile& b) { return a.kind < b.kind; });
  if (!publish(map, options, error)) {
    std::fprintf(stderr, "mapc compile: %s\n", error.c_str());
    return 1;
  }
  size_t counts[3] = {0, 0, 0};
  for (const CompiledTile& tile : map.tiles) {
    ++counts[static_cast<int>(tile.kind)];
  }
  std::printf("mapc compile: version %s: %zu road, %zu shape, %zu POI tiles\n",
              options.version.c_str(), counts[0], counts[1], counts[2]);
  return 0;
}

}  // namespace mapc
