#include "tools/standin/glob.h"

#include <vector>

namespace standin {

bool globMatches(std::string_view pattern, std::string_view path) {
  // Table of "pattern[i..] matches path[j..]", filled from the back, so that patterns
  // with many stars cost rows times columns instead of backtracking exponentially.
  const std::size_t rows = pattern.size() + 1;
  const std::size_t columns = path.size() + 1;
  std::vector<char> matches(rows * columns, 0);
  auto at = [&](std::size_t i, std::size_t j) -> char& { return matches[i * columns + j]; };

  at(pattern.size(), path.size()) = 1;
  for (std::size_t i = pattern.size(); i-- > 0;) {
    const char token = pattern[i];
    const bool doubleStar = token == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*';
    for (std::size_t j = path.size() + 1; j-- > 0;) {
      const bool more = j < path.size();
      if (doubleStar) {
        at(i, j) = at(i + 2, j) || (more && at(i, j + 1));
      } else if (token == '*') {
        at(i, j) = at(i + 1, j) || (more && path[j] != '/' && at(i, j + 1));
      } else if (token == '?') {
        at(i, j) = more && path[j] != '/' && at(i + 1, j + 1);
      } else {
        at(i, j) = more && path[j] == token && at(i + 1, j + 1);
      }
    }
  }
  return at(0, 0) != 0;
}

}  // namespace standin
