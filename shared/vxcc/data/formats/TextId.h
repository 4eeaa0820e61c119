#pragma once

#include <cstdint>

// A map text's id as road and place records hold it: the text bucket in the high 12 bits,
// the text's field number within the bucket (from 1) in the low 20. Bucket or number 0
// names no text.
struct TextId {
  static constexpr uint32_t kNumberMask = 0xFFFFF;
  static constexpr unsigned kBucketShift = 20;

  int32_t bucket;
  int32_t number;

  explicit TextId(uint32_t id)
      : bucket(static_cast<int32_t>(id >> kBucketShift)),
        number(static_cast<int32_t>(id & kNumberMask)) {}
  bool namesText() const { return bucket != 0 && number != 0; }
};
