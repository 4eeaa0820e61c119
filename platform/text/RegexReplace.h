#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Every match of the ICU regular expression `pattern` in `text` replaced by `replacement`
// ("$1" names the first capture group). ICU's matcher keeps its backtracking on the heap
// and stops after a bounded number of steps, so a long or hostile text cannot overflow the
// stack or run away. Nothing, with ICU's reason in `error`, when the pattern does not
// compile, the step limit is exceeded or ICU reports any other failure.
std::optional<std::string> replaceAllMatches(std::string_view text, std::string_view pattern,
                                             std::string_view replacement, std::string& error);

// The text as a literal inside an ICU pattern (\Q...\E, with any "\E" in it kept literal).
std::string quotedRegexLiteral(std::string_view text);

}  // namespace platform
