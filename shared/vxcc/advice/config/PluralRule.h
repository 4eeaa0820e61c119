#pragma once

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One word form of "plurals.adv": the text said for a count of a single value or a range.
struct PluralRule {
  // The upper bound of a rule for one single value.
  static constexpr float kSingleValue = -1.0f;
  // The upper bound of a range without end.
  static constexpr float kOpenEnd = std::numeric_limits<float>::max();

  float lower = 0.0f;
  float upper = kSingleValue;
  std::string text;
};

// The word forms of each word key, in file order.
using PluralRules = std::map<std::string, std::vector<PluralRule>, std::less<>>;

// Lines "key: count->text | count->text ..." with '#' comments, where a count is n, lo_hi
// or lo_* . `rules` is emptied first. An item of another shape, or whose count is not a
// finite number, is left out; a line that is not a key, ':' and a value ends the reading
// with false, keeping the rules read before it. Otherwise true when any rule was read.
bool readPluralsText(std::string_view text, PluralRules& rules);
// The same for a file; a missing file reads no rule.
bool readPluralsFile(const std::string& path, PluralRules& rules);
