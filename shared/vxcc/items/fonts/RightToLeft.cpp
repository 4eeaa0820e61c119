/*
 * Reorders label text for left-to-right drawing. splitDirectionRuns cuts the text at blanks, and
 * RunBuilder groups consecutive words of one direction into runs, peeling brackets off each word
 * and attaching them to a neighbouring run or a run of their own. reorderRightToLeft then reverses
 * each run that begins with a right-to-left character and rejoins the runs, while
 * needsRightToLeftReordering tests cheaply whether any of that would change the text.
 */
#include "shared/vxcc/items/fonts/RightToLeft.h"

#include <algorithm>
#include <cstddef>

#include "shared/vxcc/items/fonts/Utf8Decode.h"

namespace {

struct RightToLeftRange {
  uint32_t first;
  uint32_t last;
};

constexpr RightToLeftRange kRightToLeftRanges[] = {
    {0x0590, 0x07FF},   {0x0840, 0x085F},   {0x2D30, 0x2D7F},
    {0xFB1D, 0xFDFF},   {0xFE70, 0xFEFF},   {0x10840, 0x1085F},
    {0x10900, 0x1093F}, {0x10A00, 0x10A7F}, {0x10B00, 0x10B7F},
};

// The first code point, or 0 for an empty word.
bool startsRightToLeft(std::string_view word) {
  uint32_t codePoint = 0;
  Utf8Reader reader(word);
  return reader.next(codePoint) && isRightToLeft(codePoint);
}

// Starts with one empty run. currentLtr_ is false while the back run holds right-to-left words,
// and a word joins the back run when its direction matches.
class RunBuilder {
 public:
  // A word that is followed by a blank (last false) or ends the text (last true).
  void addWord(std::string_view word, bool last) {
    bool opened = false;
    // An opening bracket joins the back run when that run is left to right. Otherwise it becomes
    // its own run, so reversing a right-to-left run cannot carry it to the other end.
    if (!word.empty() && word.front() == '(') {
      word.remove_prefix(1);
      if (currentLtr_) {
        runs_.back().text += " (";
      } else {
        runs_.push_back({"(", !isSingleEmptyRun()});
      }
      if (!last) {
        currentLtr_ = true;
      }
      opened = true;
    }
    bool closed = false;
    if (!word.empty() && word.back() == ')') {
      word.remove_suffix(1);
      closed = true;
    }
    const bool rightToLeft = startsRightToLeft(word);
    if (last && isSingleEmptyRun()) {
      runs_.back().text.assign(word);
    } else {
      if (!last && runs_.back().text.empty()) {
        runs_.back().text.assign(word);
      } else if (rightToLeft != currentLtr_) {
        std::string& text = runs_.back().text;
        if (!opened) {
          text += ' ';
        }
        text.append(word);
      } else {
        runs_.push_back({std::string(word), !opened});
      }
      currentLtr_ = !rightToLeft;
    }
    if (closed) {
      if (last) {
        if (currentLtr_) {
          runs_.back().text += ')';
        } else {
          runs_.push_back({")", false});
        }
      } else if (rightToLeft) {
        // A closing bracket after a right-to-left word is its own run, so reversing the word does
        // not move it to the front; a following left-to-right word then joins that run.
        runs_.push_back({")", false});
        currentLtr_ = true;
      } else {
        runs_.back().text += ')';
      }
    }
  }

  std::vector<DirectionRun> take() { return std::move(runs_); }

 private:
  bool isSingleEmptyRun() const { return runs_.size() == 1 && runs_.front().text.empty(); }

  std::vector<DirectionRun> runs_ = std::vector<DirectionRun>(1);
  bool currentLtr_ = true;
};

}  // namespace

// Every range starts at U+0590 or above, so anything below U+0500 returns without scanning.
bool isRightToLeft(uint32_t codePoint) {
  if (codePoint < 0x0500) {
    return false;
  }
  return std::any_of(std::begin(kRightToLeftRanges), std::end(kRightToLeftRanges),
                     [codePoint](const RightToLeftRange& range) {
                       return codePoint >= range.first && codePoint <= range.last;
                     });
}

// With XY standing for two right-to-left characters, "ab (XY) cd" yields the runs "ab (", "XY" and
// ") cd", none with blankBefore, which reorderRightToLeft joins as "ab (YX) cd". A trailing blank
// adds no word.
std::vector<DirectionRun> splitDirectionRuns(std::string_view text) {
  RunBuilder builder;
  std::size_t start = 0;
  for (std::size_t blank = text.find(' '); blank != std::string_view::npos;
       blank = text.find(' ', start)) {
    builder.addWord(text.substr(start, blank - start), false);
    start = blank + 1;
  }
  const std::string_view lastWord = text.substr(start);
  if (!lastWord.empty()) {
    builder.addWord(lastWord, true);
  }
  return builder.take();
}

void reverseRightToLeftRun(std::string& run) {
  if (!startsRightToLeft(run)) {
    return;
  }
  // Each sequence is copied to its mirrored place: for bytes [A1 A2][B1 B2][c], A goes to 3..4, B
  // to 1..2 and c to 0, giving c B A. A sequence cut short at the end is clipped to the bytes
  // left, so the size stays equal.
  std::string reversed(run.size(), '\0');
  std::size_t position = 0;
  std::size_t end = run.size();
  while (position < run.size()) {
    const std::size_t length =
        std::min(static_cast<std::size_t>(utf8SequenceLength(static_cast<uint8_t>(run[position]))),
                 run.size() - position);
    end -= length;
    std::copy_n(run.begin() + static_cast<std::ptrdiff_t>(position), length,
                reversed.begin() + static_cast<std::ptrdiff_t>(end));
    position += length;
  }
  run.swap(reversed);
}

void reorderRightToLeft(std::string& text) {
  if (text.empty()) {
    return;
  }
  std::vector<DirectionRun> runs = splitDirectionRuns(text);
  text.clear();
  for (DirectionRun& run : runs) {
    if (run.blankBefore && !text.empty()) {
      text += ' ';
    }
    reverseRightToLeftRun(run.text);
    text += run.text;
  }
}

bool needsRightToLeftReordering(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  // Blanks at either end and brackets are rewritten by the run building even in purely
  // left-to-right text, so they always count.
  if (text.front() == ' ' || text.back() == ' ' ||
      text.find_first_of("()") != std::string_view::npos) {
    return true;
  }
  // Every sequence counts, also those after a code point 0, since reordering moves bytes.
  std::size_t position = 0;
  while (position < text.size()) {
    const auto length =
        static_cast<std::size_t>(utf8SequenceLength(static_cast<uint8_t>(text[position])));
    if (length > text.size() - position) {
      return false;
    }
    // Right-to-left code points all lie at U+0590 or above, so only multi-byte sequences are
    // decoded.
    if (length > 1 && startsRightToLeft(text.substr(position, length))) {
      return true;
    }
    position += length;
  }
  return false;
}
