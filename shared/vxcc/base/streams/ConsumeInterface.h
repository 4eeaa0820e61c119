#pragma once

#include <cstddef>
#include <cstdint>

// A sink of bytes. Decoders and filters take one as their output and pass on what they
// produce, so any of them can feed memory, a file or another filter.
class ConsumeInterface {
 public:
  virtual ~ConsumeInterface() = default;
  // Finishes the sink; true when everything taken so far has reached its destination.
  virtual bool close() = 0;
  // Prepares room for at least size bytes; true on success.
  virtual bool reserve(uint32_t size) = 0;
  // Takes length bytes; true when all of them were taken.
  virtual bool consume(const void* data, size_t length) = 0;
};
