/*
 * Decodes label text into code points by the rule set out in the header: the lead byte fixes the
 * sequence length, the bytes are folded in six bits at a time, and a per-length constant is
 * subtracted. Utf8Reader keeps the position and an ended flag, so after its first stop every later
 * call returns false. decodeUtf8 drains a reader into a vector.
 */
#include "shared/vxcc/items/fonts/Utf8Decode.h"

#include <array>

namespace {

// What the accumulated bytes of a sequence of each length exceed its code point by.
constexpr std::array<uint32_t, 7> kSequenceOffsets = {0u,         0u,          0x3080u,    0xE2080u,
                                                      0x3C82080u, 0xFA082080u, 0x82082080u};

}  // namespace

int utf8SequenceLength(uint8_t lead) {
  if (lead < 0xC0) {
    return 1;
  }
  if (lead < 0xE0) {
    return 2;
  }
  if (lead < 0xF0) {
    return 3;
  }
  if (lead < 0xF8) {
    return 4;
  }
  if (lead < 0xFC) {
    return 5;
  }
  return 6;
}

bool Utf8Reader::next(uint32_t& codePoint) {
  // Setting the flag here too keeps the reader ended on any later call.
  if (ended_ || position_ >= text_.size()) {
    ended_ = true;
    return false;
  }
  const auto lead = static_cast<uint8_t>(text_[position_]);
  const auto length = static_cast<std::size_t>(utf8SequenceLength(lead));
  if (text_.size() - position_ < length) {
    ended_ = true;
    return false;
  }
  // Six-byte sequences overflow 32 bits; the wrap is what the offsets expect.
  uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Multiplying by 64 shifts by six bits; each byte is added whole, marker bits included, and
    // the subtraction below removes them in one step.
    value = value * 64u + static_cast<uint8_t>(text_[position_ + i]);
  }
  value -= kSequenceOffsets[length];
  position_ += length;
  // A decoded 0 ends the text, even though the position has already moved past it.
  if (value == 0) {
    ended_ = true;
    return false;
  }
  codePoint = value;
  return true;
}

void decodeUtf8(std::string_view text, std::vector<uint32_t>& codePoints) {
  codePoints.clear();
  Utf8Reader reader(text);
  uint32_t codePoint = 0;
  while (reader.next(codePoint)) {
    codePoints.push_back(codePoint);
  }
}
