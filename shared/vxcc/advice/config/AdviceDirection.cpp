/*
 * Translates between direction words and codes through the word table, where a word's code is its
 * place in the table.
 */
#include "shared/vxcc/advice/config/AdviceDirection.h"

#include "shared/vxcc/base/text/TextUtils.h"

int32_t directionFromName(std::string_view word) {
  for (std::size_t code = 0; code < kDirectionWords.size(); ++code) {
    if (equalIgnoringCase(word, kDirectionWords[code])) {
      return static_cast<int32_t>(code);
    }
  }
  return kDirectionNone;
}

std::string_view directionName(int32_t code) {
  // Codes 9 and 10 name angle intervals, not turns, so they get no word.
  if (code < kDirectionStraightAhead || code > kDirectionTStreet) {
    return {};
  }
  return kDirectionWords[static_cast<std::size_t>(code)];
}
