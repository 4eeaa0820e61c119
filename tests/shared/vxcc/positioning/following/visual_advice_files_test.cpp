/*
 * Tests how visual advice pictures become PNG files. The route follower draws its arrow into the
 * route's temp folder as 0.png, reuses the cached file for an equal key, and draws again once that
 * file is gone. After cache.restart() on a new route, numbering starts again. getVisualAdviceFile
 * returns an empty path for non-finite angles, a folder that cannot be made, a null renderer or an
 * empty folder. writeAdviceListImage writes into a list subfolder named by the index it is given.
 * The fixture's follower shares its cache with the test, so each file decision is read from the
 * cache's fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/following/VisualAdviceFiles.h"
#include "shared/vxcc/render/passes/VisualAdviceRenderer.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/positioning/following/HandRoute.h"

namespace {

std::string contents(const std::string& path) {
  // A path that cannot be opened yields an empty string, since both iterators of a failed stream
  // compare equal.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isPng(const std::string& path) {
  // True only when the file starts with the eight-byte PNG signature; rfind from position 0 is a
  // prefix test, and a missing file's empty contents fail it.
  return contents(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

class VisualAdviceFilesTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  VisualAdviceRenderer renderer{nullptr, nullptr, nullptr, std::string()};
  VisualAdviceCache cache;
  // The cache is declared before the follower, so it is already built when its reference is handed
  // over.
  RouteFollower follower{cache, nullptr};
};

TEST_F(VisualAdviceFilesTest, AnOffRoadArrowIsDrawnOncePerRouteAndAgainWhenItsFileIsGone) {
  const auto route = hand_route::straight(31, 3, scratch.path());
  // Every expected path below is built from tempFolder; an empty folder gets no file at all.
  ASSERT_FALSE(route->tempFolder.empty());
  follower.takeRoute(route);
  follower.updateRouteState(&renderer, true, 0.0, 40);
  const std::string first = route->tempFolder + "/0.png";
  EXPECT_EQ(cache.currentFile, first);
  EXPECT_EQ(follower.routeState().currentAdvice.visualAdviceFile, first);
  EXPECT_EQ(follower.routeState().currentAdvice.distanceToManeuver, 40);
  EXPECT_TRUE(isPng(first));

  // The same arrow again (headings are rounded to tens): the cached file, not drawn again.
  std::ofstream(first, std::ios::binary | std::ios::trunc) << "kept";
  follower.updateRouteState(&renderer, true, 359.0, 30);
  EXPECT_EQ(cache.currentFile, first);
  // The overwritten contents survive, so the file was not drawn again.
  EXPECT_EQ(contents(first), "kept");

  // A file gone from the disk is drawn again.
  std::filesystem::remove(first);
  follower.updateRouteState(&renderer, true, 0.0, 30);
  // Only a PNG at a non-empty path is required; the redrawn file's name is not fixed.
  EXPECT_FALSE(cache.currentFile.empty());
  EXPECT_TRUE(isPng(cache.currentFile));

  // A new route numbers from 0 again.
  const auto next = hand_route::straight(32, 3, scratch.path());
  follower.takeRoute(next);
  // The restart comes after the new route is taken and before its first update, which is what
  // makes the next file 0.png again.
  cache.restart();
  follower.updateRouteState(&renderer, true, 95.0, 30);
  EXPECT_EQ(cache.currentFile, next->tempFolder + "/0.png");
  EXPECT_EQ(cache.currentFiles.begin()->first.routeAngle, 350.0f);
}

TEST_F(VisualAdviceFilesTest, KeysWithAnglesThatAreNotFiniteAndFailedDrawingsGetNoFile) {
  const std::string folder = scratch.path();
  for (float angle : {NAN, INFINITY, -INFINITY}) {
    VXCrossingDescriptor key;
    key.routeAngle = angle;
    EXPECT_EQ(getVisualAdviceFile(cache, folder, &renderer, key, false, "MC", 0), "");
    VXCrossingDescriptor listed;
    listed.allowedRoutesAngles = {10.0f, angle};
    EXPECT_EQ(getVisualAdviceFile(cache, folder, &renderer, listed, false, "MC", 0), "");
  }
  // Refused keys leave no pending entry and take no number, so the index stays at -1.
  EXPECT_TRUE(cache.nextFiles.empty());
  EXPECT_EQ(cache.index, -1);

  // A folder that cannot be made: nothing is returned, nothing kept.
  const std::string blocked = scratch / "file";
  // A plain file at this path makes blocked + "/route" impossible to create as a folder.
  std::ofstream(blocked) << "not a folder";
  VXCrossingDescriptor key;
  key.routeAngle = 45.0f;
  EXPECT_EQ(getVisualAdviceFile(cache, blocked + "/route", &renderer, key, false, "MC", 0), "");
  EXPECT_TRUE(cache.nextFiles.empty());
  EXPECT_EQ(getVisualAdviceFile(cache, folder, nullptr, key, false, "MC", 0), "");
  EXPECT_EQ(getVisualAdviceFile(cache, "", &renderer, key, false, "MC", 0), "");
}

TEST_F(VisualAdviceFilesTest, TheAdviceListDrawsIntoItsOwnSubfolder) {
  VXCrossingDescriptor key;
  key.routeAngle = 30.0f;
  // Route following's first picture and the list's first share no file.
  const std::string followed =
      getVisualAdviceFile(cache, scratch.path(), &renderer, key, false, "MC", 0);
  // The list image is numbered by the index passed in, here 1, not by the cache.
  const std::string listed = writeAdviceListImage(scratch.path(), &renderer, 1, key);
  EXPECT_EQ(followed, scratch / "0.png");
  EXPECT_EQ(listed, scratch / "list/1.png");
  EXPECT_TRUE(isPng(listed));
  key.routeAngle = NAN;
  EXPECT_EQ(writeAdviceListImage(scratch.path(), &renderer, 2, key), "");
  std::ofstream(scratch / "blocked") << "x";
  key.routeAngle = 30.0f;
  // A plain file given as the folder makes the list image fail as well.
  EXPECT_EQ(writeAdviceListImage(scratch / "blocked", &renderer, 3, key), "");
}

}  // namespace
