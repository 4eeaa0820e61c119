#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/codecs/ZlibInflater.h"
#include "shared/vxcc/base/streams/ConsumeInterface.h"

// Inflates a gzip body (RFC 1952) into a downstream sink. The header is parsed here as
// it arrives, without keeping it, and may be at most DecodeLimits::kGzipHeaderBytes long;
// the deflate data goes to zlib in raw mode, and the trailer's CRC-32 and size are
// checked, so a cut or damaged body never counts as complete.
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
  // The parts of the header, in the order they come.
  enum class HeaderField { kFixed, kExtraLength, kExtra, kName, kComment, kHeaderCrc, kDone };

  // Parses header bytes from where the last call stopped; answers the bytes taken. The
  // stage becomes kBody after the last header byte, kFailed on a malformed or overlong
  // header.
  std::size_t takeHeader(const uint8_t* bytes, std::size_t length);
  // Whether the header holds the field: the optional ones only when the flags name them.
  bool headerHas(HeaderField field) const;
  // Moves to the next field the header holds, or to the body after the last.
  void nextHeaderField();
  bool takeTrailer(const uint8_t* bytes, std::size_t length);
  bool fail();

  ConsumeInterface& downstream_;
  ZlibInflater inflater_;
  HeaderField field_ = HeaderField::kFixed;
  uint8_t flags_ = 0;
  // Bytes of the current header field read so far, and of the whole header.
  std::size_t fieldRead_ = 0;
  std::size_t headerRead_ = 0;
  std::size_t extraLength_ = 0;
  uint8_t trailer_[8] = {};
  std::size_t trailerSize_ = 0;
  uLong crc_;
  Stage stage_ = Stage::kHeader;
};

// Inflates a whole gzip file held in memory into the consumer; true only for a complete,
// checked stream. The consumer may have received part of the output on failure.
bool gunzipBuffer(const void* bytes, std::size_t length, ConsumeInterface& consumer);
