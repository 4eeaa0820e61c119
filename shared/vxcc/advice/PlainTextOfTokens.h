#pragma once

#include <string>
#include <string_view>

class TsAdvisorConfiguration;

// The words of a token string as plain text: the configuration's two sound-file suffixes
// removed (an empty suffix removes nothing), then every '|' and '_' a blank. Runs of blanks
// stay as they are.
std::string plainTextOfTokens(const TsAdvisorConfiguration& configuration, std::string_view tokens);
