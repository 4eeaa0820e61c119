#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mapc {

// Writes the text blob of a string table: NUL-terminated strings, each one
// that shares leading bytes with the string before it written as a byte 1-31
// (the shared count, capped at 31) followed by the rest. Strings are numbered
// from 1 in the order they are appended.
class TextBlobWriter {
 public:
  static constexpr std::size_t kMaxStringLength = 1023;
  static constexpr unsigned char kMaxSharedPrefix = 31;

  // Appends one string. Refused (false, blob unchanged) when it is longer than
  // kMaxStringLength, holds a NUL, or would be written in full with a first
  // byte below 32: a reader could not get it back.
  bool append(std::string_view text);

  const std::string& bytes() const { return blob_; }
  std::size_t fieldCount() const { return fieldCount_; }
  void clear();

 private:
  std::string blob_;
  std::string previous_;
  std::size_t fieldCount_ = 0;
};

}  // namespace mapc
