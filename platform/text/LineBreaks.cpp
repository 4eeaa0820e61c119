/*
 * Recognizes the line breaks LF, VT, FF, CR, NEL, LS and PS, both as code points and as UTF-8
 * bytes at an offset.
 */
#include "platform/text/LineBreaks.h"

namespace platform {

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::size_t lineBreakLengthAt(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) {
    return 0;
  }
  const auto byte = [&](std::size_t i) {
    return offset + i < text.size() ? static_cast<unsigned char>(text[offset + i]) : 0u;
  };
  // A CR LF pair counts as two breaks of one byte each; NEL, LS and PS are matched in their UTF-8
  // forms.
  if (byte(0) >= 0x0A && byte(0) <= 0x0D) {
    return 1;
  }
  if (byte(0) == 0xC2 && byte(1) == 0x85) {
    return 2;
  }
  if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9)) {
    return 3;
  }
  return 0;
}

}  // namespace platform
