/*
 * Compares header names without regard to ASCII case, trims spaces and tabs from both ends of a
 * value, and finds the first field with a given name in an ordered list of fields.
 */
#include "tools/standin/headers.h"

#include <algorithm>

namespace standin {
namespace {

// Only A to Z are folded, so bytes outside ASCII compare exactly as they are.
char lowered(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool headerNameEquals(std::string_view a, std::string_view b) {
  // The four-iterator form of std::equal returns false for names of different lengths.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowered(x) == lowered(y); });
}

std::string_view trimmedSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (headerNameEquals(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace standin
