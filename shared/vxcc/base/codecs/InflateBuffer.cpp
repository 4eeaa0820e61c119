/*
 * Inflates a zlib buffer in one pass through a fixed 128 KiB working area, appending each round's
 * output to a local vector and moving it into `output` only after the stream has ended. On any
 * refusal the local result is dropped, so `output` stays empty from the clear at the start.
 */
#include "shared/vxcc/base/codecs/InflateBuffer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::size_t kWorkingAreaSize = 131072;

}  // namespace

void inflateBuffer(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& output,
                   std::size_t maxOutput) {
  output.clear();
  if (bytes == nullptr || length == 0) {
    return;
  }
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return;
  }
  std::vector<uint8_t> result;
  std::array<uint8_t, kWorkingAreaSize> area;
  std::size_t remaining = length;
  const uint8_t* next = bytes;
  bool finished = false;
  while (!finished) {
    if (stream.avail_in == 0 && remaining > 0) {
      // zlib counts input in uInt, so a buffer longer than that type can hold is fed in several
      // pieces.
      const std::size_t feed = std::min<std::size_t>(remaining, std::numeric_limits<uInt>::max());
      stream.next_in = const_cast<Bytef*>(next);
      stream.avail_in = static_cast<uInt>(feed);
      next += feed;
      remaining -= feed;
    }
    stream.next_out = area.data();
    stream.avail_out = static_cast<uInt>(area.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = area.size() - stream.avail_out;
    // maxOutput - result.size() cannot wrap, because result never grows past maxOutput; output of
    // exactly maxOutput bytes is accepted, and one byte more is refused.
    if (produced > maxOutput - result.size()) {
      inflateEnd(&stream);
      return;
    }
    // The output is kept even when this round ended the stream, since Z_STREAM_END can come with
    // the last bytes.
    result.insert(result.end(), area.data(), area.data() + produced);
    if (status == Z_STREAM_END) {
      finished = true;
    } else if (status != Z_OK || (produced == 0 && stream.avail_in == 0 && remaining == 0)) {
      // An error, or input used up before the end of the stream: a truncated buffer
      // would otherwise be asked for more forever.
      inflateEnd(&stream);
      return;
    }
  }
  inflateEnd(&stream);
  // Moved so the caller's vector takes the buffer without a copy; on every earlier return it was
  // left empty.
  output = std::move(result);
}
