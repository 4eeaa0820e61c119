/*
 * Finds a placeholder's code by a linear, case-blind scan of the name table, where the first match
 * wins.
 */
#include "shared/vxcc/advice/config/AdvicePlaceholders.h"

#include "shared/vxcc/base/text/TextUtils.h"

int32_t placeholderCode(std::string_view name) {
  for (std::size_t code = 0; code < kPlaceholderNames.size(); ++code) {
    if (equalIgnoringCase(name, kPlaceholderNames[code])) {
      return static_cast<int32_t>(code);
    }
  }
  return -1;
}
