#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Label text is laid out left to right; words of right-to-left scripts are turned around
// before that, and brackets kept on the reader's side of the word they enclose.

// Hebrew, Arabic, Syriac, Thaana, N'Ko and their relatives, Tifinagh, the Hebrew and Arabic
// presentation forms and a few historic scripts. The Latin and Armenian ligatures before
// U+FB1D read left to right.
bool isRightToLeft(uint32_t codePoint);

// A stretch of words of one direction.
struct DirectionRun {
  std::string text;
  // The text had a blank between this run and the one before it: joining keeps one.
  bool blankBefore = false;
};

// Words (split at blanks) grouped into runs of one direction; brackets around a word go with
// the run the reader sees them in.
std::vector<DirectionRun> splitDirectionRuns(std::string_view text);

// Reverses the characters of a run that starts with a right-to-left character, each UTF-8
// sequence kept whole, so the byte length never changes. Runs of any length are reversed.
void reverseRightToLeftRun(std::string& run);

// The text rewritten for left-to-right layout: runs split, right-to-left ones reversed, and
// joined with one blank where the text separated them.
void reorderRightToLeft(std::string& text);

// False when reordering would leave the text as it is (no right-to-left character, no
// bracket, no blank at either end), so callers can skip the copy.
bool needsRightToLeftReordering(std::string_view text);
