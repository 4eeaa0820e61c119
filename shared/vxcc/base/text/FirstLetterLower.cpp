/*
 * Scans byte by byte and returns the first ASCII letter, lowering a capital.
 */
#include "shared/vxcc/base/text/FirstLetterLower.h"

int8_t firstLetterLower(std::string_view text) {
  for (const char c : text) {
    if (c >= 'a' && c <= 'z') {
      return static_cast<int8_t>(c);
    }
    if (c >= 'A' && c <= 'Z') {
      return static_cast<int8_t>(c - 'A' + 'a');
    }
  }
  return 0;
}
