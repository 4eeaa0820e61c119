#include "shared/vxcc/advice/config/PluralRule.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "shared/vxcc/advice/config/ConfigurationText.h"
#include "shared/vxcc/base/text/TextUtils.h"

namespace {

// The whole piece as a finite float; none for anything else ("nan", "1e40", "2x").
std::optional<float> countValue(std::string_view piece) {
  piece = trimmed(piece);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The rule of one item "count->text", none for an item of another shape.
std::optional<PluralRule> ruleOfItem(std::string_view item) {
  std::vector<std::string> parts;
  splitString(parts, item, "->");
  if (parts.size() != 2) {
    return std::nullopt;
  }
  std::vector<std::string> bounds;
  splitLines(bounds, parts[0], '_');
  PluralRule rule;
  rule.text = std::move(parts[1]);
  const std::optional<float> lower = bounds.empty() ? std::nullopt : countValue(bounds[0]);
  if (!lower.has_value() || bounds.size() > 2) {
    return std::nullopt;
  }
  rule.lower = *lower;
  if (bounds.size() == 2) {
    const std::optional<float> upper =
        trimmed(bounds[1]) == "*" ? std::optional(PluralRule::kOpenEnd) : countValue(bounds[1]);
    if (!upper.has_value()) {
      return std::nullopt;
    }
    rule.upper = *upper;
  }
  return rule;
}

}  // namespace

bool readPluralsText(std::string_view text, PluralRules& rules) {
  rules.clear();
  std::vector<std::string> lines;
  splitLines(lines, text, '\n');
  std::vector<std::string> pieces;
  std::vector<std::string> items;
  for (const std::string& line : lines) {
    const std::string_view content = std::string_view(line).substr(0, line.find('#'));
    // A line of blanks, or the carriage return of a CR LF line, is as empty as an empty one.
    if (trimmed(content).empty()) {
      continue;
    }
    splitLines(pieces, content, ':');
    if (pieces.size() != 2) {
      return false;
    }
    splitLines(items, trimmed(pieces[1]), '|');
    for (const std::string& item : items) {
      if (std::optional<PluralRule> rule = ruleOfItem(trimmed(item))) {
        rules[std::string(trimmed(pieces[0]))].push_back(std::move(*rule));
      }
    }
  }
  return !rules.empty();
}

bool readPluralsFile(const std::string& path, PluralRules& rules) {
  std::string text;
  if (!readConfigurationText(path, text)) {
    rules.clear();
    return false;
  }
  return readPluralsText(text, rules);
}
