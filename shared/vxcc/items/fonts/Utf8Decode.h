#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Label texts come from map tiles and are read by one rule everywhere: the length of a
// sequence follows from its lead byte alone (up to six bytes), following bytes are not
// validated, and a stray following byte in lead position stands for itself. Code point 0
// and a sequence cut short by the end of the text both end the text, so nothing is ever
// read past it.

// 1 for 0x00-0xBF, 2 for 0xC0-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF7, 5 for 0xF8-0xFB and
// 6 for 0xFC-0xFF.
int utf8SequenceLength(uint8_t lead);

// Reads code points one at a time without allocating.
class Utf8Reader {
 public:
  explicit Utf8Reader(std::string_view text) : text_(text) {}

  // False at the end of the text (its end, a code point 0 or a cut-short sequence).
  bool next(uint32_t& codePoint);

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

// Replaces `codePoints` with the code points of `text`.
void decodeUtf8(std::string_view text, std::vector<uint32_t>& codePoints);
