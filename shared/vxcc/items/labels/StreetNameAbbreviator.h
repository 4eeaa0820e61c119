#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

struct TextLabel;

// Shortens street names for pop-up labels: street-type and compass words of several
// languages become their usual abbreviations, and German compound names lose their
// "straße"/"strasse" ending. The dictionary is fixed and read only once built.
class StreetNameAbbreviator {
 public:
  StreetNameAbbreviator();

  // Writes the label's text from its name with each known word replaced, and marks it
  // abbreviated. True when any word was replaced; a label already abbreviated is left as it is.
  // Mode 1 also tries the first two words as one phrase ("strada statale").
  bool abbreviate(TextLabel& label, int mode) const;
  // The replacement of one word or phrase; false, with output = word, when there is none.
  bool lookupWord(std::string_view word, std::string& output) const;

  std::size_t streetWordCount() const { return streetWords_.size(); }

 private:
  std::unordered_map<std::string, std::string> streetWords_;
  std::unordered_map<std::string, std::string> suffixWords_;
};
