#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// At most how many selectors the layout engine makes of a style sheet, each of which it
// then tries on every element: a rule's selector list ends at its '{' and splits at each
// ',', so there are no more selectors than opening braces and commas together (the commas
// of declarations and the braces of at-rules only raise the bound).
std::size_t styleRuleBound(std::string_view css);

}  // namespace platform
