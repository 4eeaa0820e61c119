/*
 * Names a tile's cache file, fills a version's cache folder in parallel and picks the bytes a tile
 * is served with. writeCacheFolder compresses each tile once into an LZMA container and returns
 * those containers, which wireTileBytes later turns into the service or package form.
 */
#include "tools/mapc/compile/TileForms.h"

#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/format/StoredTileWriter.h"

namespace mapc {

std::string cacheFileName(const CompiledTile& tile) {
  const char* extension = "";
  switch (tile.kind) {
    case TileKind::Road:
      extension = ".rng";
      break;
    case TileKind::Shape:
      extension = ".sng";
      break;
    case TileKind::POI:
      extension = ".spt";
      break;
  }
  return std::to_string(tile.id) + extension;
}

bool writeCacheFolder(const CompiledMap& map, bool raw, const std::filesystem::path& cache,
                      const WorkerThreads& workers, std::vector<std::string>& containers,
                      std::string& error) {
  const size_t tileCount = map.tiles.size();
  // The vectors are sized up front so that each worker writes only its own slot and no locking is
  // needed.
  containers.assign(tileCount, std::string());
  // Per file: empty when written, else what went wrong.
  std::vector<std::string> failures(tileCount + map.buckets.size());
  // Indexes below tileCount are tiles and the rest are text buckets; with 10 tiles, index 12
  // writes the third bucket.
  workers.forEach(failures.size(), [&](size_t i) {
    if (i >= tileCount) {
      const CompiledBucket& bucket = map.buckets[i - tileCount];
      const std::filesystem::path path = cache / (std::to_string(bucket.id) + ".tstext");
      if (!writeFile(path, bucket.blob)) {
        failures[i] = "cannot write " + path.string();
      }
      return;
    }
    const CompiledTile& tile = map.tiles[i];
    containers[i] = lzmaContainerBytes(tile.body);
    if (containers[i].empty()) {
      failures[i] = "cannot compress the tile " + cacheFileName(tile);
      return;
    }
    const std::filesystem::path path = cache / cacheFileName(tile);
    // The raw form stores the body uncompressed with flag 0, but the container is still kept for
    // the service and package forms.
    if (!writeFile(path, raw ? storedTileBytes(tile.body, false)
                             : storedTileFromContainer(containers[i]))) {
      failures[i] = "cannot write " + path.string();
    }
  });
  // Failures are scanned in index order, so the reported error names the first failing tile before
  // any bucket, independent of thread timing.
  for (const std::string& failure : failures) {
    if (!failure.empty()) {
      error = failure;
      return false;
    }
  }
  return true;
}

std::string wireTileBytes(const CompiledTile& tile, const std::string& container,
                          const std::set<uint32_t>& rawRoads) {
  if (tile.kind != TileKind::Road) {
    return container;
  }
  if (rawRoads.count(tile.id) != 0) {
    return storedTileBytes(tile.body, false);
  }
  return storedTileFromContainer(container);
}

}  // namespace mapc
