#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends the tokens of a "|"-separated advice text, each trimmed of white space, empty
// ones left out; without `append` the vector is emptied first.
void splitAdviceTokens(std::vector<std::string>& tokens, std::string_view text, bool append);
