#pragma once

#include <cstddef>

// Watches the heap of the whole process, so that a test can state how much one piece
// of work may allocate at once: the bytes held now and the most held since the last
// reset, and how many allocations were made. Under a sanitizer every allocation is seen (malloc, calloc, realloc and
// operator new, through the sanitizer's allocation hooks); without one, only what
// goes through the global operator new. Counts include other threads, so a test keeps
// them quiet while it measures.
namespace allocation_meter {

// Bytes held now, counted from the first use of the meter (so it may be negative
// relative to anything allocated before).
long long current();
// The most held at one time since the last resetPeak().
long long peak();
// Starts a new measurement: the peak becomes what is held now.
void resetPeak();
// Allocations made since the meter's first use.
long long allocations();

// Measures one piece of work: the growth of the heap at its highest above what was
// held when the scope began.
class PeakScope {
 public:
  PeakScope() : start_((resetPeak(), current())) {}
  std::size_t growth() const {
    const long long grown = peak() - start_;
    return grown > 0 ? static_cast<std::size_t>(grown) : 0;
  }

 private:
  long long start_;
};

}  // namespace allocation_meter
