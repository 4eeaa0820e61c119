/*
 * Turns orientation and side codes into their dictionary words, or into an empty word for codes
 * outside each table.
 */
#include "shared/vxcc/advice/config/AdviceWords.h"

std::string_view orientationName(int32_t orientation) {
  if (orientation < 1 || static_cast<std::size_t>(orientation) > kCompassWords.size()) {
    return {};
  }
  // Orientation 1 is the table's first word, so the index is one less.
  return kCompassWords[static_cast<std::size_t>(orientation - 1)];
}

std::string_view sideName(int32_t side) {
  if (side < 0 || static_cast<std::size_t>(side) >= kSideWords.size()) {
    return {};
  }
  return kSideWords[static_cast<std::size_t>(side)];
}
