// A world texture atlas from outside: its offset table as the renderer opens it, then one
// tile (chosen by the input's size) read, inflated and painted. An error or a whole tile,
// never a crash and never more than one payload held.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/vxcc/render/world/GlobeLayerFile.h"
#include "shared/vxcc/render/world/WorldTextureTile.h"
#include "shared/vxcc/render/world/WorldTextures.h"

namespace {

// The atlas of layer -1: four by four tiles.
constexpr uint32_t kTiles = 16;
const std::array<uint32_t, 4> kColours{0xA3CCE9, 0xF4F1EA, 0xAACF99, 0xF2F7FA};

const std::string& atlasPath() {
  static const std::string path =
      "/tmp/ypk-world-texture-fuzz-" + std::to_string(static_cast<long>(getpid())) + ".tex";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(atlasPath().c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (!written) {
    return 0;
  }
  GlobeLayerFile atlas;
  if (atlas.open(atlasPath(), kTiles)) {
    std::vector<uint8_t> bytes;
    if (atlas.readTile(static_cast<uint32_t>(size % kTiles), bytes,
                       WorldTextures::kMaxStoredTileBytes)) {
      const auto image = decodeWorldTextureTile(bytes.data(), bytes.size(), kColours);
      if (image != nullptr && (image->payload.size() != kWorldTexturePayloadBytes ||
                               image->pixels.size() != 512u * 512u)) {
        std::abort();
      }
    }
  }
  std::remove(atlasPath().c_str());
  return 0;
}
