/*
 * Turns a style file's colour text into values: a record colour keeps its text beside the GL
 * value, and a world colour packs six hex digits.
 */
#include "shared/vxcc/style/StyleColor.h"

#include "shared/vxcc/base/text/GLColorString.h"
#include "shared/vxcc/base/text/HexNumber.h"

void StyleColor::set(std::string_view colourText) {
  text.assign(colourText);
  GLColorString(colourText, value);
}

void parsePackedColor(std::string_view text, uint32_t& packed) {
  constexpr std::size_t kDigits = 6;
  if (text.size() < kDigits) {
    return;
  }
  packed = static_cast<uint32_t>(parseHexNumber(text.substr(0, kDigits))) & 0xFFFFFFu;
}
