#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/vxcc/base/streams/ConsumeInterface.h"

// Inflates into a downstream sink through a 64 KiB output area, so that inflate, the CRC
// and the downstream each run once per 64 KiB of body rather than per KiB; the downstream
// receives a body in pieces of at most 64 KiB. Shared by the gzip and the deflate body
// decoders.
class ZlibInflater {
 public:
  enum class Result { kNeedMore, kEnd, kError };

  ZlibInflater() = default;
  ~ZlibInflater();

  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // windowBits as for inflateInit2: -15 raw deflate, 15 zlib format.
  bool init(int windowBits);
  bool ready() const { return ready_; }
  void end();

  // Inflates `length` bytes and passes the output on. `used` tells how many input bytes
  // were taken: all of them unless the stream ended within them. kError on a data error
  // or a downstream refusal. When `crc` is given it is updated over the output.
  Result inflateInto(const uint8_t* bytes, std::size_t length, std::size_t& used,
                     ConsumeInterface& downstream, uLong* crc);

  // Bytes produced so far.
  uint64_t totalOut() const { return totalOut_; }

 private:
  z_stream stream_{};
  // On the heap, taken at the first init and kept: decoders run on threads with small stacks.
  std::unique_ptr<Bytef[]> area_;
  bool ready_ = false;
  uint64_t totalOut_ = 0;
};
