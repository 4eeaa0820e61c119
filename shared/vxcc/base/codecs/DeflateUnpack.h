#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/codecs/ZlibInflater.h"
#include "shared/vxcc/base/streams/ConsumeInterface.h"

// Inflates a body sent with the "deflate" content coding into a downstream sink. The
// coding means a zlib stream, but some servers send raw deflate data; the first two bytes
// tell which.
class deflateUnpack : public ConsumeInterface {
 public:
  explicit deflateUnpack(ConsumeInterface& downstream) : downstream_(downstream) {}
  ~deflateUnpack() override = default;

  bool consume(const void* data, size_t length) override;
  // True only when the stream (with its checksum for the zlib format) ended properly.
  bool close() override;
  bool reserve(uint32_t) override { return true; }

 private:
  enum class Stage { kStart, kBody, kComplete, kFailed };

  bool start(const uint8_t* bytes, std::size_t length);
  bool inflate(const uint8_t* bytes, std::size_t length);

  ConsumeInterface& downstream_;
  ZlibInflater inflater_;
  uint8_t firstByte_ = 0;
  bool haveFirstByte_ = false;
  Stage stage_ = Stage::kStart;
};
