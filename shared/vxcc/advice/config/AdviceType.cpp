/*
 * Looks up the configuration word of an advice type, and folds road type codes into four street
 * categories and their letters.
 */
#include "shared/vxcc/advice/config/AdviceType.h"

std::string_view adviceTypeName(int32_t type) {
  if (type < 0 || static_cast<std::size_t>(type) >= kAdviceTypeWords.size()) {
    return {};
  }
  return kAdviceTypeWords[static_cast<std::size_t>(type)];
}

// Any code not listed, negatives included, falls to category 3, so the letter lookup stays inside
// its table.
int32_t roadCategory(int32_t roadType) {
  switch (roadType) {
    case 9:
    case 24:
      return 0;
    case 13:
    case 17:
      return 1;
    case 10:
    case 14:
    case 18:
    case 21:
    case 22:
    case 25:
      return 2;
    default:
      return 3;
  }
}

std::string_view roadCategoryLetter(int32_t roadType) {
  return kRoadCategoryLetters[static_cast<std::size_t>(roadCategory(roadType))];
}
