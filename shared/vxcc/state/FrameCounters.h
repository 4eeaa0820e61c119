#pragma once

#include <atomic>
#include <cstdint>

// What the draws of one frame did: parts tested against the view, draw calls and elements
// drawn. Only the GL thread adds; anyone may read and reset between frames.
struct FrameCounters {
  static FrameCounters& instance();

  void reset() {
    partsTested.store(0, std::memory_order_relaxed);
    drawCalls.store(0, std::memory_order_relaxed);
    elements.store(0, std::memory_order_relaxed);
  }

  std::atomic<uint64_t> partsTested{0};
  std::atomic<uint64_t> drawCalls{0};
  std::atomic<uint64_t> elements{0};
};
