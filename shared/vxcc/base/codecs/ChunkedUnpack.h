#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/vxcc/base/streams/ConsumeInterface.h"

// Removes the chunked transfer framing of a body and passes chunk data on as it arrives,
// so a chunk of any declared size costs no memory here. Framing is checked as it arrives:
// a size line that cannot be read, chunk data not followed by CR LF, a size or trailer
// line longer than DecodeLimits::kChunkLineBytes, or a refusal downstream fails at once
// (the bytes of a chunk before a bad line break have reached the downstream by then).
// Trailer lines after the last chunk are dropped.
class chunkedUnpack : public ConsumeInterface {
 public:
  explicit chunkedUnpack(ConsumeInterface& downstream);
  ~chunkedUnpack() override = default;

  bool consume(const void* data, size_t length) override;
  // True when the last chunk has been seen; the downstream stays open.
  bool close() override;
  bool reserve(uint32_t) override { return true; }

 private:
  enum class Stage { kSizeLine, kData, kDataEnd, kTrailer, kComplete, kFailed };

  // Collects a size or trailer line up to its CR LF. Answers the bytes taken; `complete`
  // tells whether the line ended within them. Fails on an overlong line.
  std::size_t takeLine(const char* bytes, std::size_t length, bool& complete);
  // Acts on the line just completed in `line_`.
  bool endLine();
  bool fail();

  ConsumeInterface& downstream_;
  // The size or trailer line being collected, with its line break once complete.
  std::string line_;
  // Data bytes of the current chunk still to come.
  uint64_t chunkLeft_ = 0;
  // Bytes of the CR LF after a chunk's data seen so far.
  int lineBreakSeen_ = 0;
  Stage stage_ = Stage::kSizeLine;
};
