#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/base/ConsumeInterface.h"
#include "shared/vxcc/base/ZlibInflater.h"

// Inflates a gzip body (RFC 1952) into a downstream sink. The header is parsed here, the
// deflate data by zlib in raw mode, and the trailer's CRC-32 and size are checked, so a
// cut or damaged body never counts as complete.
class gzipUnpack : public ConsumeInterface {
 public:
  explicit gzipUnpack(ConsumeInterface& downstream);
  ~gzipUnpack() override = default;

  // False once the data is malformed or the downstream refused bytes; later calls too.
  bool consume(const void* data, size_t length) override;
  // Ends the inflater; true only when the whole stream and its trailer were checked. The
  // downstream stays open.
  bool close() override;
  bool reserve(uint32_t) override { return true; }

 private:
  enum class Stage { kHeader, kBody, kTrailer, kComplete, kFailed };

  // Parses the header from the buffer: >0 its length, 0 incomplete, -1 malformed.
  long parseHeader() const;
  bool takeTrailer(const uint8_t* bytes, std::size_t length);
  bool fail();

  ConsumeInterface& downstream_;
  ZlibInflater inflater_;
  std::vector<uint8_t> header_;
  uint8_t trailer_[8] = {};
  std::size_t trailerSize_ = 0;
  uLong crc_;
  Stage stage_ = Stage::kHeader;
};

// Inflates a whole gzip file held in memory into the consumer; true only for a complete,
// checked stream. The consumer may have received part of the output on failure.
bool gunzipBuffer(const void* bytes, std::size_t length, ConsumeInterface& consumer);
