/*
 * Turns a token string into readable text. The configuration's two suffixes are stripped wherever
 * they occur, then '|' and '_' become blanks. The spoken form further squeezes blanks, and both
 * functions work on a copy of the tokens.
 */
#include "shared/vxcc/advice/PlainTextOfTokens.h"

#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

namespace {

void removeEvery(std::string& text, std::string_view part) {
  if (part.empty()) {
    return;
  }
  std::string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  // Copies the text between matches into kept and resumes after each match, so matches never
  // overlap: removing "aa" from "aaa" leaves "a".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, from)) {
    kept.append(text, from, at - from);
    from = at + part.size();
  }
  kept.append(text, from);
  text.swap(kept);
}

}  // namespace

std::string plainTextOfTokens(const TsAdvisorConfiguration& configuration,
                              std::string_view tokens) {
  std::string text(tokens);
  removeEvery(text, configuration.notClosedSufix());
  removeEvery(text, configuration.closedSufix());
  for (char& c : text) {
    if (c == '|' || c == '_') {
      c = ' ';
    }
  }
  return text;
}

std::string spokenTextOfTokens(const TsAdvisorConfiguration& configuration,
                               std::string_view tokens) {
  const std::string plain = plainTextOfTokens(configuration, tokens);
  std::string spoken;
  spoken.reserve(plain.size());
  for (const char c : plain) {
    // A blank is kept only right after a non-blank. This drops leading blanks and shrinks every
    // run to one, leaving at most one trailing blank, which is removed below.
    if (c != ' ' || (!spoken.empty() && spoken.back() != ' ')) {
      spoken += c;
    }
  }
  if (!spoken.empty() && spoken.back() == ' ') {
    spoken.pop_back();
  }
  return spoken;
}
