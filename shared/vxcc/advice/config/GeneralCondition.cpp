/*
 * Tests a word against a condition's items. In plain mode items are whole strings, matched
 * exactly, as a substring, as a prefix or as a suffix. In classMode, Contains, StartsWith and
 * EndsWith treat each item as a set of characters, while Equals treats the items as pieces the
 * word must consist of in order. Only the start and end character tests ignore case.
 */
#include "shared/vxcc/advice/config/GeneralCondition.h"

#include <algorithm>
#include <cctype>

namespace {

int lowered(char c) {
  return std::tolower(static_cast<unsigned char>(c));
}

// Whether a character of the class, a test of one piece of it, holds.
template <typename Test>
bool anyClassPiece(const ConditionItems& items, Test test) {
  return std::any_of(items.begin(), items.end(),
                     [&](const auto& piece) { return test(std::string_view{*piece}); });
}

bool inClassIgnoringCase(const ConditionItems& items, char character) {
  return anyClassPiece(items, [&](std::string_view piece) {
    return std::any_of(piece.begin(), piece.end(),
                       [&](char member) { return lowered(member) == lowered(character); });
  });
}

// Whether `matches` holds for a non-empty item not longer than the word.
template <typename Match>
bool anyFittingItem(const ConditionItems& items, std::string_view word, Match matches) {
  return std::any_of(items.begin(), items.end(), [&](const auto& item) {
    return !item->empty() && item->size() <= word.size() && matches(std::string_view{*item});
  });
}

}  // namespace

bool EqualsCondition::check(std::string_view word) const {
  if (!classMode) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return *item == word; });
  }
  // Pieces must follow each other exactly and use up the word: pieces "ab" and "c" accept "abc"
  // but not "abcd" or "ab".
  for (const auto& piece : items) {
    if (word.substr(0, piece->size()) != *piece) {
      return false;
    }
    word.remove_prefix(piece->size());
  }
  return word.empty();
}

bool ContainsCondition::check(std::string_view word) const {
  if (classMode) {
    // True when any character of any piece occurs in the word, case counted.
    return anyClassPiece(items, [&](std::string_view piece) {
      return word.find_first_of(piece) != std::string_view::npos;
    });
  }
  return std::any_of(items.begin(), items.end(),
                     [&](const auto& item) { return word.find(*item) != std::string_view::npos; });
}

bool StartsWithCondition::check(std::string_view word) const {
  if (classMode) {
    return !word.empty() && inClassIgnoringCase(items, word.front());
  }
  return anyFittingItem(items, word,
                        [&](std::string_view item) { return word.substr(0, item.size()) == item; });
}

bool EndsWithCondition::check(std::string_view word) const {
  if (classMode) {
    return !word.empty() && inClassIgnoringCase(items, word.back());
  }
  // anyFittingItem has already ruled out items longer than the word, so the offset cannot wrap.
  return anyFittingItem(items, word, [&](std::string_view item) {
    return word.substr(word.size() - item.size()) == item;
  });
}
