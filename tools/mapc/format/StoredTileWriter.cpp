/*
 * Produces the engine's LZMA container and the cache's flagged tile files. The flagged form is one
 * flag byte followed by either the raw body or the container.
 */
#include "tools/mapc/format/StoredTileWriter.h"

#include <cstdint>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

namespace mapc {

std::string lzmaContainerBytes(const std::string& body) {
  MemoryStream packed(body.size() / 2 + 64);
  uint32_t length = static_cast<uint32_t>(body.size());
  // The length is passed as 32 bits, so bodies of 4 GiB or more are truncated.
  if (!lzmaCompressBuffer(reinterpret_cast<const uint8_t*>(body.data()), length, packed)) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(packed.start()), packed.size());
}

std::string storedTileBytes(const std::string& body, bool compress) {
  if (!compress) {
    return std::string(1, '\0') + body;
  }
  // A failed compression yields an empty container, which storedTileFromContainer turns into an
  // empty result.
  return storedTileFromContainer(lzmaContainerBytes(body));
}

std::string storedTileFromContainer(const std::string& container) {
  if (container.empty()) {
    return {};
  }
  return std::string(1, '\1') + container;
}

}  // namespace mapc
