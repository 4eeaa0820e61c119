#pragma once

#include <cstdint>
#include <vector>

// Dictionary file bytes written by hand, as the format lays them out: a code record is the
// code, both trims and the element count, then 8 bytes per element.
class DictionaryBytes {
 public:
  DictionaryBytes& code(int32_t code, uint16_t startTrim, uint16_t endTrim, int16_t count) {
    put(static_cast<uint32_t>(code), 4);
    put(startTrim, 2);
    put(endTrim, 2);
    put(static_cast<uint16_t>(count), 2);
    return *this;
  }
  DictionaryBytes& element(int32_t tileId, int32_t segmentIndex, int32_t direction,
                           int32_t length) {
    put(static_cast<uint32_t>(tileId), 4);
    put(static_cast<uint32_t>(length) << 16 | static_cast<uint32_t>(direction) << 15 |
            static_cast<uint32_t>(segmentIndex),
        4);
    return *this;
  }
  DictionaryBytes& raw(uint32_t value, int width) {
    put(value, width);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void put(uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
  }
  std::vector<uint8_t> bytes_;
};
