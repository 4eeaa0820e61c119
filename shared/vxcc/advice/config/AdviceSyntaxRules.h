#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shared/vxcc/advice/config/Action.h"
#include "shared/vxcc/advice/config/GeneralCondition.h"

// One word rule: when its condition's answer differs from the negate flag, the action
// changes the word. A stop rule that fires is the only rule of its placeholder that runs.
class AdviceSyntaxRule {
 public:
  AdviceSyntaxRule(GeneralCondition condition, Action action, bool negate, bool stop);

  // True when the rule fired; an empty word is never changed.
  bool apply(std::string& word) const;
  bool stop() const { return stop_; }

 private:
  GeneralCondition condition_;
  Action action_;
  bool negate_;
  bool stop_;
};

// The word rules of a language that give a street name or reference the article, case
// or word form the sentence around it needs. Each line of the rules file is either a
// character class ("$vowels = aeiou", "$consonants = ...") or a rule of five parts
// between '|': placeholder ('@' first for a stop rule), condition ('!' first to negate),
// its argument, action and the action's text.
class AdviceSyntaxRules {
 public:
  // The condition's items and whether they form a character class.
  struct Argument {
    ConditionItems items;
    bool classMode = false;
  };

  // Reads the rules file of the folder; true when at least one rule was read.
  bool load(const std::string& folder);
  // The same over the file's text. Every rule is dropped first; the character classes
  // stay until a line sets them. A malformed line ends the reading with false, keeping
  // what was read before it.
  bool loadText(std::string_view text);

  // Applies the rules of a placeholder code to the word in place; true when one fired.
  bool apply(int32_t code, std::string& word) const;

  // The condition of a condition word ('!' first sets `negate`) and its argument; a word
  // the rules do not know never holds.
  GeneralCondition makeCondition(std::string_view word, std::string_view argument,
                                 bool& negate) const;
  // The action of an action word; a word the rules do not know changes nothing.
  static Action makeAction(std::string_view word, std::string_view text);
  // "vowel", "consonant", "character" and "digit" give a class of the classes as they
  // stand now; any other argument gives its ','-separated items.
  Argument expandArgument(std::string_view argument) const;

 private:
  using SharedText = std::shared_ptr<const std::string>;

  // Reads a class line into `characters`; false unless its split at '=' gives two pieces.
  static bool readClass(std::string_view line, SharedText& characters);

  // Rules of equal code keep the order they were read in.
  std::multimap<int32_t, AdviceSyntaxRule> rules_;
  // Each rule shares the classes as they stood when it was read, so that a long class
  // line does not multiply by the rules that name it.
  SharedText vowels_ = std::make_shared<const std::string>();
  SharedText consonants_ = std::make_shared<const std::string>();
};
