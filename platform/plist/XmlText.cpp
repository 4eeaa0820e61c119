/*
 * Checks text as UTF-8 against the characters XML 1.0 allows, and names the bytes XML treats as
 * white space.
 */
#include "platform/plist/XmlText.h"

#include <cstdint>

namespace platform {
namespace {

bool isXmlChar(std::uint32_t codePoint) {
  if (codePoint < 0x20) {
    return codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
  }
  return codePoint != 0xFFFE && codePoint != 0xFFFF;
}

}  // namespace

bool isXmlWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Each pass decodes one sequence from its lead byte. It refuses the text if the sequence is cut
// short, has a bad continuation byte, is overlong, lies past U+10FFFF, is a surrogate or is not an
// XML character. Empty text passes.
bool isXmlSafeText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t codePoint;
    std::uint32_t minimum;
    if (lead < 0x80) {
      length = 1;
      codePoint = lead;
      minimum = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      codePoint = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      codePoint = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      codePoint = lead & 0x07;
      minimum = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // minimum catches overlong forms. C0 80 decodes to 0, which is below 0x80, and is refused. C3
    // A9 gives (3 << 6) | 0x29 = 0xE9 and passes.
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate || !isXmlChar(codePoint)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace platform
