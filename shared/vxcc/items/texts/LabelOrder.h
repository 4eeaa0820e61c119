#pragma once

#include <cstdint>

// The two sort orders of the label and place passes, over any record that carries the
// fields they read.

// True when `a` sorts before `b`: the larger key first, where the key is the record's signed
// 32-bit weight plus its 64-bit base value, summed in 64 bits.
template <typename Label>
bool labelOrderGreater(const Label& a, const Label& b) {
  const int64_t keyA =
      static_cast<int64_t>(static_cast<int32_t>(a.weight)) + static_cast<int64_t>(a.baseValue);
  const int64_t keyB =
      static_cast<int64_t>(static_cast<int32_t>(b.weight)) + static_cast<int64_t>(b.baseValue);
  return keyA > keyB;
}

// True when `a` lies farther away than `b` (its stored window depth is larger), so that a
// sort draws the farthest first.
template <typename Entry>
bool depthGreater(const Entry& a, const Entry& b) {
  return static_cast<int32_t>(a.depth) > static_cast<int32_t>(b.depth);
}
