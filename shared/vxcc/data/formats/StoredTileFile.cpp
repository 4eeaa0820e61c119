/*
 * Turns a stored tile's bytes into a body stream ready for a format decoder. The first byte
 * selects a raw copy or an LZMA expansion. In both cases the body is bounded by the tile cap, and
 * its position is reset to 0. readStoredTileFile reads the whole file in chunks under that same
 * bound, then passes the bytes to decodeStoredTile.
 */
#include "shared/vxcc/data/formats/StoredTileFile.h"

#include <cstdio>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/CappedSink.h"

namespace {

constexpr size_t kLzmaPropertyBytes = 5;

}  // namespace

bool decodeStoredTile(const uint8_t* data, size_t size, MemoryStream& body) {
  body.clear();
  // The body must own its storage because it is written into.
  if (size == 0 || !body.ownsStorage()) {
    return false;
  }
  const uint8_t* payload = data + 1;
  const size_t payloadSize = size - 1;
  if (data[0] == 0) {
    if (payloadSize > DecodeLimits::kTileBucketBytes) {
      return false;
    }
    // A raw tile with no body succeeds, leaving an empty stream.
    const bool copied = payloadSize == 0 || body.consume(payload, payloadSize);
    body.setPosition(0);
    return copied;
  }
  // A compressed body needs at least the five LZMA property bytes.
  if (payloadSize < kLzmaPropertyBytes || payloadSize > UINT32_MAX) {
    return false;
  }
  // The sink stands between the decoder and the body, so the cap is checked on expanded bytes, not
  // on input bytes.
  CappedSink capped(body, DecodeLimits::kTileBucketBytes);
  MemoryStream source(const_cast<uint8_t*>(payload), payloadSize);
  const bool expanded = lzmaDecompressStream(source, capped);
  body.setPosition(0);
  // Going over the cap fails even when the LZMA data itself decoded cleanly.
  return expanded && !capped.overLimit();
}

bool readStoredTileFile(const std::string& path, MemoryStream& body) {
  body.clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got = 0;
  bool tooLarge = false;
  // Read to the end rather than trusting a size taken first: the file may be replaced or
  // cut between the two.
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    // The limit allows one flag byte plus a raw body of exactly the cap; anything longer stops the
    // read.
    if (bytes.size() + got > DecodeLimits::kTileBucketBytes + 1) {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread returning 0 means either the end of the file or an error, and ferror tells them apart.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (tooLarge || readError) {
    return false;
  }
  return decodeStoredTile(bytes.data(), bytes.size(), body);
}
