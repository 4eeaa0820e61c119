/*
 * Gives an upper bound on a style sheet's selectors by counting every opening brace and comma in
 * it.
 */
#include "platform/ui/web/StyleRuleCount.h"

#include <algorithm>

namespace platform {

std::size_t styleRuleBound(std::string_view css) {
  return static_cast<std::size_t>(std::count_if(css.begin(), css.end(), [](char c) { return c == '{' || c == ','; }));
}

}  // namespace platform
