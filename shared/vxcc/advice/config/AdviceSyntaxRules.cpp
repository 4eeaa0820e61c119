/*
 * Reads a language's word rules into a multimap keyed by placeholder code, and applies the rules
 * of one code to a word. Each condition captures the vowel and consonant texts current when its
 * line is read, so a class line affects only the rules after it.
 */
#include "shared/vxcc/advice/config/AdviceSyntaxRules.h"

#include <utility>
#include <vector>

#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceWords.h"
#include "shared/vxcc/advice/config/ConfigurationText.h"
#include "shared/vxcc/base/text/TextUtils.h"

namespace {

constexpr std::string_view kVowelsLine = "$vowels";
constexpr std::string_view kConsonantsLine = "$consonants";
constexpr std::size_t kRuleParts = 5;

const std::shared_ptr<const std::string>& digits() {
  static const auto kDigits = std::make_shared<const std::string>("0123456789");
  return kDigits;
}

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

AdviceSyntaxRule::AdviceSyntaxRule(GeneralCondition condition, Action action, bool negate,
                                   bool stop)
    : condition_(std::move(condition)), action_(std::move(action)), negate_(negate), stop_(stop) {}

bool AdviceSyntaxRule::apply(std::string& word) const {
  // The rule fires when the condition's answer differs from the negate flag: an unnegated rule
  // fires on true, a negated one on false.
  if (word.empty() || condition_.check(word) == negate_) {
    return false;
  }
  // Firing counts even when the action is a DummyAction that leaves the word as it was, so such a
  // stop rule still blocks the others.
  action_.apply(word);
  return true;
}

bool AdviceSyntaxRules::load(const std::string& folder) {
  std::string text;
  if (!readConfigurationText(folder + '/' + std::string(kSyntaxFile), text)) {
    rules_.clear();
    return false;
  }
  return loadText(text);
}

bool AdviceSyntaxRules::loadText(std::string_view text) {
  rules_.clear();
  std::vector<std::string> parts;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Everything from '#' on is a comment, and a line holding only a comment becomes empty and is
    // skipped.
    line = line.substr(0, line.find('#'));
    if (line.empty()) {
      continue;
    }
    // This is tested before the '|' split and by prefix only, so any line starting with either
    // word is read as a class line.
    if (startsWith(line, kVowelsLine) || startsWith(line, kConsonantsLine)) {
      if (!readClass(line, startsWith(line, kVowelsLine) ? vowels_ : consonants_)) {
        return false;
      }
      continue;
    }
    splitLines(parts, line, '|');
    if (parts.size() != kRuleParts) {
      return false;
    }
    std::string_view name = trimmed(parts[0]);
    const bool stop = !name.empty() && name.front() == '@';
    if (stop) {
      name.remove_prefix(1);
    }
    bool negate = false;
    GeneralCondition condition = makeCondition(trimmed(parts[1]), trimmed(parts[2]), negate);
    // An unknown placeholder name gives code -1, so the rule is stored under -1 and only a call
    // with that code reaches it.
    rules_.emplace(
        placeholderCode(name),
        AdviceSyntaxRule(std::move(condition), makeAction(trimmed(parts[3]), trimmed(parts[4])),
                         negate, stop));
  }
  return !rules_.empty();
}

// For "$vowels = aeiou" the class becomes "aeiou"; a class text holding '=' gives three pieces and
// fails. The new text replaces the old one, and rules already built keep the class they captured.
bool AdviceSyntaxRules::readClass(std::string_view line, SharedText& characters) {
  std::vector<std::string> pieces;
  splitLines(pieces, line, '=');
  if (pieces.size() != 2) {
    return false;
  }
  characters = std::make_shared<const std::string>(trimmed(pieces[1]));
  return true;
}

bool AdviceSyntaxRules::apply(int32_t code, std::string& word) const {
  const auto [first, last] = rules_.equal_range(code);
  if (first == last) {
    return false;
  }
  // Only the first stop rule in read order is tried here; if it does not fire, the loop ends and
  // every rule, that stop rule included, runs below.
  for (auto it = first; it != last; ++it) {
    if (it->second.stop()) {
      if (it->second.apply(word)) {
        return true;
      }
      break;
    }
  }
  bool fired = false;
  for (auto it = first; it != last; ++it) {
    // The rule is applied before the ||, so each rule runs even after an earlier one fired, each
    // on the word as the earlier rules left it.
    fired = it->second.apply(word) || fired;
  }
  return fired;
}

AdviceSyntaxRules::Argument AdviceSyntaxRules::expandArgument(std::string_view argument) const {
  // The class words give the shared class texts with classMode set, and "character" gives both
  // classes as two items.
  if (argument == "vowel") {
    return {{vowels_}, true};
  }
  if (argument == "consonant") {
    return {{consonants_}, true};
  }
  if (argument == "character") {
    return {{vowels_, consonants_}, true};
  }
  if (argument == "digit") {
    return {{digits()}, true};
  }
  // Any other argument is a list: "a,b" gives the items "a" and "b", each its own shared text,
  // with classMode false.
  std::vector<std::string> pieces;
  splitLines(pieces, argument, ',');
  Argument expanded;
  expanded.items.reserve(pieces.size());
  for (std::string& piece : pieces) {
    expanded.items.push_back(std::make_shared<const std::string>(std::move(piece)));
  }
  return expanded;
}

GeneralCondition AdviceSyntaxRules::makeCondition(std::string_view word, std::string_view argument,
                                                  bool& negate) const {
  negate = !word.empty() && word.front() == '!';
  if (negate) {
    word.remove_prefix(1);
  }
  Argument expanded = expandArgument(argument);
  if (word == "startsWith") {
    return GeneralCondition(StartsWithCondition{std::move(expanded.items), expanded.classMode});
  }
  if (word == "endsWith") {
    return GeneralCondition(EndsWithCondition{std::move(expanded.items), expanded.classMode});
  }
  if (word == "contains") {
    return GeneralCondition(ContainsCondition{std::move(expanded.items), expanded.classMode});
  }
  if (word == "equals") {
    return GeneralCondition(EqualsCondition{std::move(expanded.items), expanded.classMode});
  }
  return GeneralCondition(DummyCondition{});
}

Action AdviceSyntaxRules::makeAction(std::string_view word, std::string_view text) {
  std::string held(text);
  if (word == "prepend") {
    return Action(PrependAction{std::move(held)});
  }
  if (word == "append") {
    return Action(AppendAction{std::move(held)});
  }
  if (word == "prefix") {
    return Action(PrefixAction{std::move(held)});
  }
  if (word == "suffix") {
    return Action(SuffixAction{std::move(held)});
  }
  if (word == "replace") {
    return Action(ReplaceAction{std::move(held)});
  }
  return Action(DummyAction{});
}
