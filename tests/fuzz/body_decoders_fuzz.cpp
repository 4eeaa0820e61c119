// Bodies from outside through the decoders on their own, cut into pieces where the input
// says: chunked framing, gzip, the deflate coding, and whole-buffer zlib inflation.
// Byte 0 chooses the decoder, byte 1 the piece size; the rest is the body.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/base/codecs/ChunkedUnpack.h"
#include "shared/vxcc/base/codecs/DeflateUnpack.h"
#include "shared/vxcc/base/codecs/GzipUnpack.h"
#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "shared/vxcc/base/streams/ConsumeInterface.h"

namespace {

// What whole-buffer inflation may give here: its callers state bounds of this kind.
constexpr std::size_t kInflateBound = 256u * 1024u;

class DiscardingSink : public ConsumeInterface {
 public:
  bool close() override { return true; }
  bool reserve(uint32_t) override { return true; }
  bool consume(const void*, size_t) override { return true; }
};

void feed(ConsumeInterface& decoder, const uint8_t* data, std::size_t size, std::size_t piece) {
  for (std::size_t offset = 0; offset < size; offset += piece) {
    if (!decoder.consume(data + offset, std::min(piece, size - offset))) {
      break;
    }
  }
  decoder.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const uint8_t decoder = data[0] % 4;
  const std::size_t piece = 1 + data[1];
  data += 2;
  size -= 2;
  DiscardingSink sink;
  switch (decoder) {
    case 0: {
      chunkedUnpack chunked(sink);
      feed(chunked, data, size, piece);
      break;
    }
    case 1: {
      gzipUnpack gzip(sink);
      feed(gzip, data, size, piece);
      break;
    }
    case 2: {
      deflateUnpack deflate(sink);
      feed(deflate, data, size, piece);
      break;
    }
    default: {
      std::vector<uint8_t> out;
      inflateBuffer(data, size, out, kInflateBound);
      break;
    }
  }
  return 0;
}
