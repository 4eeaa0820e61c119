/*
 * Builds a fixed word-to-abbreviation table once per instance and rewrites a label's text word by
 * word from its name. The constructor folds the per-language groups into one map keyed by the
 * written key, plus a small map of endings matched at the tail of longer words. lookupWord tries
 * an ending first, then the whole word with ASCII letters lowered, and restores a leading capital.
 * abbreviate splits the name on spaces, optionally tries the first two words as one phrase, and
 * joins the results with single spaces; the label's abbreviated flag makes a second call a no-op.
 */
#include "shared/vxcc/items/labels/StreetNameAbbreviator.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

#include "shared/vxcc/items/labels/TextLabel.h"

namespace {

using WordGroup = std::vector<std::pair<const char*, const char*>>;

// By language; where groups define one key, the earliest group's replacement wins.
const std::array<WordGroup, 7>& wordGroups() {
  // Built on first call and shared by every instance. lookupWord lowers only ASCII bytes before
  // searching, so a key matches only in the form it is written here.
  static const std::array<WordGroup, 7> groups = {
      // English.
      WordGroup{{"avenue", "Ave"},
                {"boulevard", "Blvd"},
                {"broadway", "Bway"},
                {"driveway", "Drwy"},
                {"expressway", "Expy"},
                {"freeway", "Frwy"},
                {"highway", "Hwy"},
                {"motorway", "Mwy"},
                {"roadway", "Rdwy"},
                {"north", "N"},
                {"northeast", "NE"},
                {"northwest", "NW"},
                {"south", "S"},
                {"southeast", "SE"},
                {"southwest", "SW"},
                {"trunkway", "Tkwy"},
                {"west", "W"},
                {"east", "E"}},
      // German.
      WordGroup{{"bahnhof", "Bhf"},
                {"hauptbahnhof", "Hbf"},
                {"stra\xc3\x9f"
                 "e",
                 "Str."},
                {"strasse", "Str."}},
      // French.
      WordGroup{{"avenue", "Av."}, {"boulevard", "Bd"}},
      // Italian.
      WordGroup{{"strada comunale", "SC"},
                {"strada provinciale", "SP"},
                {"strada regionale", "SR"},
                {"strada statale", "SS"}},
      // Spanish.
      WordGroup{{"bulevar", "Bulev."},
                {"calle", "Cl."},
                {"calzada", "Czada."},
                {"paseo", "P\xc2\xba"},
                {"avenue", "Av."},
                {"autov\xc3\xad"
                 "a",
                 "Autov."},
                {"autopista", "Auto."},
                {"carretera", "Ctra."},
                {"gran v\xc3\xad"
                 "a",
                 "G.V."}},
      // English, upper case.
      WordGroup{{"avenue", "AVE"},
                {"boulevard", "BOUL"},
                {"expressway", "EXPY"},
                {"freeway", "FWY"},
                {"highway", "HWY"},
                {"road", "RD"},
                {"street", "ST"}},
      // Romanian: "piața" with the comma-below t, "pţa." with the cedilla t.
      WordGroup{{"bulevardul", "b-dul"},
                {"pia\xc8\x9b"
                 "a",
                 "p\xc5\xa3"
                 "a."},
                {"strada", "str."},
                {"\xc5\x9f"
                 "oseaua",
                 "sos."}},
  };
  return groups;
}

bool endsWith(std::string_view word, std::string_view ending) {
  return word.size() >= ending.size() &&
         word.compare(word.size() - ending.size(), ending.size(), ending) == 0;
}

// Casts through unsigned char because std::tolower is undefined for negative values other than
// EOF, which bytes above 0x7F become in a signed char.
char lowerByte(char byte) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
}

char upperByte(char byte) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
}

}  // namespace

StreetNameAbbreviator::StreetNameAbbreviator() {
  const auto& groups = wordGroups();
  // Counts keys repeated across groups too, so the reservation can exceed the final size.
  std::size_t total = 0;
  for (const WordGroup& group : groups) {
    total += group.size();
  }
  streetWords_.max_load_factor(1.0f);
  streetWords_.reserve(total);
  // Walks the groups last to first so that an earlier group's assignment overwrites a later one's:
  // "avenue" ends as "Ave" from the first group, not "Av." or "AVE".
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    for (const auto& [key, replacement] : *group) {
      streetWords_[key] = replacement;
    }
  }
  // Endings are kept apart from whole words because they are matched, without lowering, against
  // the tail of a longer word.
  suffixWords_.max_load_factor(1.0f);
  suffixWords_.emplace(
      "stra\xc3\x9f"
      "e",
      "str.");
  suffixWords_.emplace("strasse", "str.");
}

bool StreetNameAbbreviator::lookupWord(std::string_view word, std::string& output) const {
  // A miss hands back the word unchanged, which abbreviate appends as it is.
  output.assign(word);
  for (const auto& [ending, replacement] : suffixWords_) {
    // The strict size test leaves a word that is only the ending to the whole-word table:
    // "strasse" alone becomes "Str." there, while "Hauptstrasse" becomes "Hauptstr." here.
    if (word.size() > ending.size() && endsWith(word, ending)) {
      output.assign(word.substr(0, word.size() - ending.size()));
      output += replacement;
      return true;
    }
  }
  std::string lower(word);
  for (char& byte : lower) {
    byte = lowerByte(byte);
  }
  const auto entry = streetWords_.find(lower);
  if (entry == streetWords_.end()) {
    return false;
  }
  output = entry->second;
  // A word that began with an ASCII capital keeps a capital.
  if (!lower.empty() && lower[0] != word[0] && !output.empty()) {
    output[0] = upperByte(output[0]);
  }
  return true;
}

bool StreetNameAbbreviator::abbreviate(TextLabel& label, int mode) const {
  // An abbreviated label keeps its text and reports no replacement.
  if (label.abbreviated) {
    return false;
  }
  std::vector<std::string_view> words;
  const std::string_view name = label.name;
  std::size_t start = 0;
  for (;;) {
    // Splits at each single space: consecutive spaces yield empty words, and a name without spaces
    // yields one word.
    const std::size_t blank = name.find(' ', start);
    if (blank == std::string_view::npos) {
      words.push_back(name.substr(start));
      break;
    }
    words.push_back(name.substr(start, blank - start));
    start = blank + 1;
  }
  // text is rebuilt from name on the first call even when no word is replaced.
  label.text.clear();
  bool replaced = false;
  std::size_t first = 0;
  std::string output;
  // The second word starts at byte 2 or later when the first is not empty.
  if (mode == 1 && words.size() >= 2 && !words[0].empty()) {
    // Example: "strada statale 36" forms "strada statale", which gives "SS"; the loop then starts
    // at the third word and text becomes "SS 36". An unmatched phrase leaves first at 0, so both
    // words are looked up alone.
    std::string phrase(words[0]);
    phrase += ' ';
    phrase += words[1];
    if (lookupWord(phrase, output)) {
      label.text = output;
      replaced = true;
      first = 2;
    }
  }
  for (std::size_t i = first; i < words.size(); ++i) {
    if (lookupWord(words[i], output)) {
      replaced = true;
    }
    if (!label.text.empty()) {
      label.text += ' ';
    }
    label.text += output;
  }
  label.abbreviated = true;
  return replaced;
}
