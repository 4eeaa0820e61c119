/*
 * Maps a distance unit code to its dictionary key, or to an empty key outside the table.
 */
#include "shared/vxcc/advice/config/AdviceUnits.h"

std::string_view unitName(int32_t unit) {
  if (unit < 0 || static_cast<std::size_t>(unit) >= kUnitNames.size()) {
    return {};
  }
  return kUnitNames[static_cast<std::size_t>(unit)];
}
