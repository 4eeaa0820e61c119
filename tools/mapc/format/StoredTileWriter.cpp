#include "tools/mapc/format/StoredTileWriter.h"

#include <cstdint>

#include "shared/vxcc/base/LzmaBuffer.h"
#include "shared/vxcc/base/MemoryStream.h"

namespace mapc {

std::string storedTileBytes(const std::string& body, bool compress) {
  if (!compress) {
    return std::string(1, '\0') + body;
  }
  MemoryStream packed(body.size() / 2 + 64);
  uint32_t length = static_cast<uint32_t>(body.size());
  if (!lzmaCompressBuffer(reinterpret_cast<const uint8_t*>(body.data()), length, packed)) {
    return {};
  }
  std::string stored(1, '\1');
  stored.append(reinterpret_cast<const char*>(packed.start()), packed.size());
  return stored;
}

}  // namespace mapc
