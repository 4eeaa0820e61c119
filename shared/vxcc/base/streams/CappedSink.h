#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/streams/ConsumeInterface.h"

// Passes bytes on to another sink until a limit is reached. The first write that
// would pass the limit is refused whole and the sink stays refused, so a decoder
// feeding it stops and its caller sees the failure.
class CappedSink : public ConsumeInterface {
 public:
  CappedSink(ConsumeInterface& target, std::size_t limit) : target_(target), limit_(limit) {}

  bool close() override;
  bool reserve(uint32_t size) override;
  bool consume(const void* data, size_t length) override;

  std::size_t bytesPassed() const { return passed_; }
  // True once a write was refused for the limit.
  bool overLimit() const { return overLimit_; }

 private:
  ConsumeInterface& target_;
  std::size_t limit_;
  std::size_t passed_ = 0;
  bool overLimit_ = false;
};
