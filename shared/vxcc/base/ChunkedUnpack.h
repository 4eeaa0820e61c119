#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/vxcc/base/ConsumeInterface.h"

// Removes the chunked transfer framing of a body and passes each chunk's data on once the
// line break after it has arrived. Framing is checked as it arrives: a size line that
// cannot be read, a chunk not followed by CR LF, or a refusal downstream fails at once.
// Trailer lines after the last chunk are dropped.
class chunkedUnpack : public ConsumeInterface {
 public:
  explicit chunkedUnpack(ConsumeInterface& downstream);
  ~chunkedUnpack() override = default;

  bool consume(const void* data, size_t length) override;
  // True when the last chunk has been seen; the downstream stays open.
  bool close() override;
  bool reserve(uint32_t) override { return true; }

  // A size line still without its line break after this many bytes is malformed.
  static constexpr std::size_t kMaxSizeLine = 4096;

 private:
  enum class Stage { kSizeLine, kData, kTrailer, kComplete, kFailed };

  // Runs the framing over the pending input; false on a framing error or a refusal.
  bool decode();
  bool readSizeLine(std::size_t lineEnd);
  bool fail();

  ConsumeInterface& downstream_;
  // Input received but not yet decoded starts at `committed_`; the consumed front is
  // dropped only once it is large, so a big chunk arriving in small pieces costs no
  // repeated copies.
  std::string pending_;
  std::size_t committed_ = 0;
  std::size_t chunkSize_ = 0;
  Stage stage_ = Stage::kSizeLine;
};
