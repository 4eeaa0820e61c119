/*
 * Copies the text and lowers only the bytes 'A' to 'Z'.
 */
#include "shared/vxcc/base/text/AsciiLower.h"

std::string asciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lowered;
}
