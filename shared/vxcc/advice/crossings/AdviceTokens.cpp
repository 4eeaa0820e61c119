/*
 * Fills a token vector from "|"-separated text through splitTokens, keeping or clearing earlier
 * entries as `append` says.
 */
#include "shared/vxcc/advice/crossings/AdviceTokens.h"

#include <utility>

#include "shared/vxcc/advice/config/SplitTokens.h"

void splitAdviceTokens(std::vector<std::string>& tokens, std::string_view text, bool append) {
  if (!append) {
    tokens.clear();
  }
  for (std::string& token : splitTokens(text, "|", kDropEmptyTokens | kTrimTokens)) {
    tokens.push_back(std::move(token));
  }
}
