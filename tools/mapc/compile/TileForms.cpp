#include "tools/mapc/compile/TileForms.h"

#include <algorithm>
#include <atomic>
#include <thread>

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

// Each LZMA encoder start clears a dictionary-sized match finder, which dominates the
// compile; the tiles are independent, so they are compressed on all cores, once for every
// form that needs them. The output does not depend on the thread count.
std::vector<std::string> compressTiles(const std::vector<CompiledTile>& tiles) {
  std::vector<std::string> containers(tiles.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t t = next++; t < tiles.size(); t = next++) {
      containers[t] = lzmaContainerBytes(tiles[t].body);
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
  return containers;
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
