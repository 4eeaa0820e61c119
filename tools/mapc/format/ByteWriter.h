#pragma once

#include <cstdint>
#include <string>

namespace mapc {

// Appends the fixed and variable-length integer fields of the map data formats to a byte
// string: little-endian fixed fields, LEB128 varints (7 bits a byte, lowest group first)
// and SLEB128 signed varints.
class ByteWriter {
 public:
  void u8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void u16(uint16_t value);
  void u32(uint32_t value);
  void u64(uint64_t value);
  void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
  void varint(uint64_t value);
  void signedVarint(int64_t value);
  void raw(const std::string& bytes) { bytes_ += bytes; }
  void raw(const void* data, size_t length) {
    bytes_.append(static_cast<const char*>(data), length);
  }

  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace mapc
