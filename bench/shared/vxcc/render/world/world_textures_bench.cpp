// The loader's side of the world textures and the globe worker's: one world texture tile
// read from an atlas, inflated and painted, and one detail tile of the globe read and
// expanded. The GL uploads are not in here.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "tools/standin/GzipWriter.h"

namespace {

// Land and water in runs, as a coastline gives them.
std::string coastPayload(std::size_t bytes) {
  // A fixed seed gives the same payload, and so the same compressed tile, on every run.
  std::mt19937 random(5);
  std::string payload(bytes, '\0');
  std::uniform_int_distribution<int> run(1, 64);
  // Fills runs of 1 to 64 bytes, alternating between two byte values, until the payload is full;
  // the last run is cut short at the end.
  std::size_t at = 0;
  char fill = 0;
  while (at < payload.size()) {
    const std::size_t length = static_cast<std::size_t>(run(random));
    for (std::size_t i = 0; i < length && at < payload.size(); ++i) {
      payload[at++] = fill;
    }
    fill = fill == 0 ? 0x55 : 0;
  }
  return payload;
}

// Writes the low byte first: 0x00000104 becomes 04 01 00 00.
void appendLittleEndian32(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Builds a header of one 32-bit offset per tile, then that many copies of the same tile. For 16
// tiles of 1000 bytes, the header takes 64 bytes and tile 2 starts at 64 + 2 × 1000 = 2064.
std::string tableFile(int tiles, const std::string& tile) {
  std::string file;
  for (int index = 0; index < tiles; ++index) {
    appendLittleEndian32(file, static_cast<uint32_t>(tiles * 4 + index * tile.size()));
  }
  for (int index = 0; index < tiles; ++index) {
    file += tile;
  }
  return file;
}

// Both benchmarks write their files into this one folder, which is created when missing.
std::filesystem::path benchFolder() {
  const auto folder = std::filesystem::temp_directory_path() / "ypk-world-textures-bench";
  std::filesystem::create_directories(folder);
  return folder;
}

void BM_DecodeWorldTextureTileFromAtlas(benchmark::State& state) {
  const auto folder = benchFolder();
  const std::string tile = standin::zlibCompress(coastPayload(kWorldTexturePayloadBytes));
  // The temporary stream is flushed and closed at the end of this statement, before the loader
  // opens the file.
  std::ofstream(folder / "worldL-1.tex", std::ios::binary) << tableFile(16, tile);
  WorldTextureFolders folders;
  folders.resourceFolder = folder.string();
  WorldTextures world(folders, 1, 1u << 20, {0xA3CCE9, 0xF4F1EA, 0xAACF99, 0xF2F7FA});
  for (auto _ : state) {
    auto image = world.loadTileFile({-1, 2, 3});
    // Keeps the loaded image alive so the load cannot be optimised away.
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_DecodeWorldTextureTileFromAtlas)->Unit(benchmark::kMicrosecond);

void BM_LoadGlobeDetailTile(benchmark::State& state) {
  const auto folder = benchFolder();
  const std::string tile = standin::zlibCompress(coastPayload(512 * 512 / 4));
  // Eight tiles here, against sixteen in the atlas above.
  std::ofstream(folder / "globeL1.tex", std::ios::binary) << tableFile(8, tile);
  const EarthSphere globe(640, 960, folder.string() + "/", folder.string() + "/",
                          {0xA3CCE9, 0xF4F1EA, 0xF2F7FA});
  for (auto _ : state) {
    auto pixels = globe.loadTile(1, 3, 1);
    benchmark::DoNotOptimize(pixels);
  }
}
BENCHMARK(BM_LoadGlobeDetailTile)->Unit(benchmark::kMicrosecond);

}  // namespace
