// The segment matcher's buffer copied for drawing on one thread while the matcher thread
// replaces and refreshes it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/shared/vxcc/positioning/matching/HandBuiltRoads.h"

namespace {

using hand_built::eastward;
using hand_built::fixAt;
using hand_built::MatcherParts;
using hand_built::offset;

// Drawing copies the candidates and the buffer area while the main thread rebuilds them; each copy
// must come whole from one generation.
TEST(SegmentBufferThreadsTest, CopiesSeeWholeBuffersWhileTheMatcherReplacesThem) {
  MatcherParts parts;
  const GpsPosition fix = fixAt(offset(50, 0), 90.0);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread drawing([&] {
    std::vector<SegmentForMatching> copy;
    while (!done.load()) {
      parts.matcher.copyCandidates(copy);
      // Generation g holds g % 7 + 1 candidates of tile g.
      for (const SegmentForMatching& candidate : copy) {
        // Generation 9, for instance, must show exactly 3 candidates, all of tile 9; a mix of
        // tiles or a wrong count means the copy caught a replacement halfway.
        if (candidate.tileId != copy.front().tileId ||
            copy.size() != static_cast<std::size_t>(copy.front().tileId % 7 + 1)) {
          ++torn;
        }
      }
      const SegmentMatcher::BufferArea area = parts.matcher.copyBufferArea();
      // Generation g sets all four area values to g, so unequal values mean a torn copy.
      if (area[0] != area[1] || area[0] != area[2] || area[0] != area[3]) {
        ++torn;
      }
    }
  });
  for (int32_t generation = 0; generation < 300; ++generation) {
    std::vector<SegmentForMatching> list;
    for (int32_t i = 0; i <= generation % 7; ++i) {
      // The tile id carries the generation number so the drawing thread can check each copy.
      list.push_back(eastward(i, 0, 10 * i, 2 * i, 2 * i + 1));
      list.back().tileId = generation;
    }
    const double g = generation;
    // Replacing, refreshing and matching all run while the copies are being taken.
    parts.matcher.replaceCandidates(std::move(list), {g, g, g, g});
    parts.refresh(fix);
    parts.matcher.matchSegment(nullptr, MatchedPosition(), fix);
  }
  done = true;
  // Joining before the count is read makes the final count of torn copies complete.
  drawing.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
