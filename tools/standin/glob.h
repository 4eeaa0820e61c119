#pragma once

#include <string_view>

namespace standin {

// Matches a request path against a pattern in which '*' stands for any run of
// characters within one path segment, '**' for any run across segments and '?' for
// one character other than '/'. Every other character matches itself.
bool globMatches(std::string_view pattern, std::string_view path);

}  // namespace standin
