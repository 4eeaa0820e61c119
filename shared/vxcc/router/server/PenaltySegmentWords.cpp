/*
 * Packs an ordered set of penalised segments into the answer's compact words. Consecutive segments
 * that share a page and a dictionary index form one run under a header. Within a run, segment
 * numbers are paired two to a word, and a leftover number goes out alone.
 */
#include "shared/vxcc/router/server/PenaltySegmentWords.h"

#include <optional>

namespace {

constexpr uint32_t kHeaderWord = 0x80000000u;
constexpr uint32_t kIndexWord = 0xC0000000u;
constexpr uint32_t kSingleWord = 0x40000000u;
constexpr uint32_t kSegmentMask = 0x1FFF;
constexpr unsigned kPageShift = 13;
constexpr unsigned kHeaderIndexShift = 18;
// Beyond this many entries an index no longer fits beside the page in one header word.
constexpr std::size_t kLargestOneWordDictionary = 1024;

int32_t word(uint32_t bits) {
  return static_cast<int32_t>(bits);
}

}  // namespace

std::vector<int32_t> encodePenaltySegments(const std::set<PenalisedSegment>& segments,
                                           std::size_t dictionarySize) {
  std::vector<int32_t> words;
  // Starting at -1 means the first segment opens a run, because no non-negative page matches -1.
  int32_t page = -1;
  int32_t index = -1;
  // A segment number waiting for a partner; it is flushed as a single word when its run ends or
  // the loop finishes.
  std::optional<uint32_t> held;
  for (const auto& [segment, factorIndex] : segments) {
    const int32_t segmentPage = segment >> kPageShift;
    const uint32_t number = static_cast<uint32_t>(segment) & kSegmentMask;
    if (segmentPage == page && factorIndex == index) {
      if (held) {
        // For example, held 5 and number 9 give (5 << 13) | 9 = 40969, with top bits 00.
        words.push_back(word((*held << kPageShift) | number));
        held.reset();
      } else {
        held = number;
      }
      continue;
    }
    if (held)
      words.push_back(word(*held | kSingleWord));
    const auto pageBits = static_cast<uint32_t>(segmentPage);
    const auto indexBits = static_cast<uint32_t>(factorIndex);
    // Past 1024 entries the index gets its own word instead of sharing the header.
    if (dictionarySize > kLargestOneWordDictionary) {
      words.push_back(word(pageBits | kHeaderWord));
      words.push_back(word(indexBits | kIndexWord));
    } else {
      words.push_back(word(pageBits | (indexBits << kHeaderIndexShift) | kHeaderWord));
    }
    page = segmentPage;
    index = factorIndex;
    held = number;
  }
  if (held)
    words.push_back(word(*held | kSingleWord));
  return words;
}
