#pragma once

#include <cstddef>
#include <cstdint>

// A map version's road attribute table seen in place: 8-byte records indexed by a
// segment's attribute index. Record: u16 flags, a legal speed byte, a flag byte, u16 road
// type at offset 4, two bytes not used here. The table's owner keeps the bytes alive.
struct RoadAttributeTable {
  static constexpr size_t kRecordBytes = 8;

  const uint8_t* records = nullptr;
  size_t count = 0;

  bool contains(uint32_t index) const { return index < count; }
  uint16_t flags(uint32_t index) const { return readU16(index, 0); }
  uint8_t speedByte(uint32_t index) const { return records[index * kRecordBytes + 2]; }
  uint8_t flagByte(uint32_t index) const { return records[index * kRecordBytes + 3]; }
  int16_t type(uint32_t index) const { return static_cast<int16_t>(readU16(index, 4)); }

 private:
  uint16_t readU16(uint32_t index, size_t offset) const {
    const uint8_t* p = records + index * kRecordBytes + offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
};
