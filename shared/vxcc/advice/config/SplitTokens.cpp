/*
 * Cuts text at any of the delimiter characters, trimming the tokens or leaving out the empty ones
 * as the flags ask.
 */
#include "shared/vxcc/advice/config/SplitTokens.h"

#include "shared/vxcc/base/text/TextUtils.h"

std::vector<std::string> splitTokens(std::string_view text, std::string_view delimiters,
                                     int flags) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(delimiters, start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view token = text.substr(start, end - start);
    if ((flags & kTrimTokens) != 0) {
      token = trimmed(token);
    }
    // Two delimiters in a row give an empty token unless kDropEmptyTokens is set.
    if ((flags & kDropEmptyTokens) == 0 || !token.empty()) {
      tokens.emplace_back(token);
    }
    start = end + 1;
  }
  return tokens;
}
