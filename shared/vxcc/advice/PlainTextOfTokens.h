#pragma once

#include <string>
#include <string_view>

class TsAdvisorConfiguration;

// The words of a token string as plain text: the configuration's two sound-file suffixes
// removed (an empty suffix removes nothing), then every '|' and '_' a blank. Runs of blanks
// stay as they are.
std::string plainTextOfTokens(const TsAdvisorConfiguration& configuration, std::string_view tokens);

// The sentence a speech synthesiser reads from a token string: its plain text with each run
// of blanks made one and none at either end, since a placeholder that says nothing leaves
// its separators behind.
std::string spokenTextOfTokens(const TsAdvisorConfiguration& configuration,
                               std::string_view tokens);
