// The segment matcher alone over a copy of the compiled Monaco roads: the harbour drive's
// noisy fixes matched step by step along the drive's path, and a road tile that is missing
// at first and arrives later.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "tests/shared/vxcc/positioning/matching/MatcherLog.h"
#include "tests/shared/vxcc/positioning/matching/MonacoSegmentMatcher.h"
#include "tests/support/DriveRoute.h"

namespace {

class SegmentMatcherMonacoTest : public ::testing::Test, protected MonacoSegmentMatcher {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    ASSERT_EQ(access->currentVersion(), MonacoMapCopy::kVersion);
    ASSERT_TRUE(log.start());
  }
  std::size_t bufferings() const { return log.count("Buffering initiated"); }

  MatcherLog log;
};

TEST_F(SegmentMatcherMonacoTest, TheHarbourDriveIsMatchedAlongItsPath) {
  std::vector<GpsPosition> fixes;
  std::vector<DrivePathSegment> path;
  std::string error;
  ASSERT_TRUE(readDriveLog(drivePrefix("harbour") + ".log", fixes, error)) << error;
  ASSERT_TRUE(readDrivePath(drivePrefix("harbour") + ".path", path, error)) << error;
  ASSERT_GT(fixes.size(), 100u);
  ASSERT_GE(path.size(), 2u);
  std::map<std::pair<int32_t, int32_t>, std::size_t> pathIndex;
  double pathLength = 0.0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    pathIndex.emplace(std::make_pair(path[i].tileId, path[i].segmentIndex), i);
    pathLength += path[i].lengthMetres;
  }

  constexpr std::size_t kSettling = 5;
  MatchedPosition last;
  std::size_t onPath = 0;
  std::size_t wrongWay = 0;
  std::size_t backwards = 0;
  std::size_t reached = 0;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const GpsPosition& fix = fixes[i];
    ASSERT_EQ(matcher->bufferSegments(fix), 1) << "fix " << i;
    if (matcher->matchSegment(nullptr, last, fix) != 1) {
      continue;
    }
    MatchedPosition placed;
    ASSERT_TRUE(matcher->computePositioning(fix, 1, placed));
    last = placed;
    if (i < kSettling) {
      continue;
    }
    const auto found = pathIndex.find({placed.tileId, placed.segmentIndex});
    if (found == pathIndex.end()) {
      continue;
    }
    ++onPath;
    wrongWay += path[found->second].forward != (placed.forward == 1) ? 1 : 0;
    backwards += found->second < reached ? 1 : 0;
    reached = std::max(reached, found->second);
  }
  // Free drive filters no road by mode, so a footway beside the street takes a fix now and
  // then. The rest follows the path, in its order and direction, to its last segment.
  const std::size_t judged = fixes.size() - kSettling;
  EXPECT_GE(onPath, judged * 95 / 100) << "of " << judged;
  EXPECT_LE(wrongWay, judged / 100);
  EXPECT_LE(backwards, judged / 100);
  EXPECT_EQ(reached, path.size() - 1);
  // The tiles are queried once per 350 m at most, and once at the start.
  EXPECT_LE(bufferings(), static_cast<std::size_t>(pathLength / 350.0) + 2);
}

TEST_F(SegmentMatcherMonacoTest, ARoadTileMissingAtFirstIsTakenOnceItArrives) {
  std::vector<GpsPosition> fixes;
  std::string error;
  ASSERT_TRUE(readDriveLog(drivePrefix("harbour") + ".log", fixes, error)) << error;
  // Buffers of 250 m, so that those of the start and of a fix 800 m away share no road.
  const auto narrow = [](SegmentMatcher& segments) {
    segments.bufferRadius = 200;
    segments.bufferMargin = 50;
  };
  std::size_t far = 0;
  while (far + 4 < fixes.size() && positionDistanceMetres(fixes[0], fixes[far]) < 800.0) {
    ++far;
  }
  ASSERT_GE(positionDistanceMetres(fixes[0], fixes[far]), 800.0);
  // The tile of the segment under that fix, and every candidate around it.
  std::vector<SegmentForMatching> whole;
  int32_t missingTile = -1;
  {
    SegmentMatcher probe(access.get(), follower, tunnel);
    narrow(probe);
    ASSERT_EQ(probe.bufferSegments(fixes[far]), 1);
    ASSERT_EQ(probe.matchSegment(nullptr, MatchedPosition(), fixes[far]), 1);
    missingTile = probe.matchedSegment.tileId;
    probe.copyCandidates(whole);
  }
  // Matched with certainty at the start.
  narrow(*matcher);
  ASSERT_EQ(matcher->bufferSegments(fixes[0]), 1);
  ASSERT_EQ(matcher->matchSegment(nullptr, MatchedPosition(), fixes[0]), 1);
  ASSERT_TRUE(matcher->matchingCertain);

  // That tile goes missing before the car gets there.
  const std::filesystem::path tileFile =
      monaco.cacheFolder() + std::to_string(missingTile) + ".rng";
  ASSERT_TRUE(std::filesystem::exists(tileFile)) << tileFile;
  const std::filesystem::path aside = log.folder() / "aside.rng";
  std::filesystem::rename(tileFile, aside);
  access->clearRoadTileMap();
  const std::size_t before = bufferings();
  EXPECT_EQ(matcher->bufferSegments(fixes[far]), 0);
  std::vector<SegmentForMatching> partial;
  matcher->copyCandidates(partial);
  EXPECT_LT(partial.size(), whole.size());
  for (const SegmentForMatching& candidate : partial) {
    EXPECT_NE(candidate.tileId, missingTile);
  }
  // The node index is that of the candidates that arrived (the start's roads lie 800 m
  // back): two of them that meet at a node reach each other through it.
  const SegmentForMatching* from = nullptr;
  SegmentForMatching next;
  for (const SegmentForMatching& a : partial) {
    for (const SegmentForMatching& b : partial) {
      if (from == nullptr && b.nodeA == a.nodeB && b.nodeA != b.nodeB &&
          SegmentMatcher::segmentId(a) != SegmentMatcher::segmentId(b)) {
        from = &a;
        next = b;
      }
    }
  }
  ASSERT_NE(from, nullptr);
  next.forward = true;
  EXPECT_TRUE(matcher->isSegmentReachable(next, SegmentMatcher::segmentId(*from), from->nodeB));
  // Still certain (no jump from the position itself): matching walks that index.
  MatchedPosition here;
  static_cast<GpsPosition&>(here) = fixes[far];
  matcher->matchSegment(nullptr, here, fixes[far]);
  // Still missing, a few metres on: asked for again.
  EXPECT_EQ(matcher->bufferSegments(fixes[far + 1]), 0);
  EXPECT_EQ(bufferings(), before + 2);

  // The tile arrives: the next fix within 350 m takes it.
  std::filesystem::rename(aside, tileFile);
  EXPECT_EQ(matcher->bufferSegments(fixes[far + 2]), 1);
  EXPECT_EQ(bufferings(), before + 3);
  std::vector<SegmentForMatching> complete;
  matcher->copyCandidates(complete);
  EXPECT_TRUE(std::any_of(complete.begin(), complete.end(),
                          [&](const SegmentForMatching& c) { return c.tileId == missingTile; }));
  // Complete now: the next fix only refreshes.
  EXPECT_EQ(matcher->bufferSegments(fixes[far + 3]), 1);
  EXPECT_EQ(bufferings(), before + 3);
  static_cast<GpsPosition&>(here) = fixes[far + 3];
  EXPECT_EQ(matcher->matchSegment(nullptr, here, fixes[far + 3]), 1);
}

}  // namespace
