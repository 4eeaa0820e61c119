/*
 * Checks drive routes built from a drive's path and logs over the compiled maps. The items must
 * follow the path segment by segment in travel order, with the path's lengths as their totals.
 * Tunnel bits and countries must come from the road tiles, and cutting at the true ends may change
 * only the first and last items. A via point must land at the end of its item, a published route
 * must become the manager's current one, and bad paths and logs must be refused with their line.
 * Every route uses the default speed of 12 m/s, which the expected times divide by.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/DriveRoute.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

// Sum of great-circle distances between consecutive points; fewer than two points give 0.
double polylineMetres(const std::vector<MercatorPosition>& points) {
  double metres = 0.0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    metres += geoDistanceMeters(points[k - 1], points[k]);
  }
  return metres;
}

// A path that cannot be read fails the calling test through EXPECT_TRUE but still returns what was
// filled, so callers assert on it where they need it.
std::vector<DrivePathSegment> pathOf(const std::string& drive) {
  std::vector<DrivePathSegment> path;
  std::string error;
  EXPECT_TRUE(readDrivePath(drivePrefix(drive) + ".path", path, error)) << error;
  return path;
}

TEST(DriveRouteTest, ItemsFollowThePathInTravelOrderAndTheTotalsAreTheDrivenOnes) {
  CompiledMapTiles tiles;
  std::string error;
  ASSERT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
  for (const char* drive : {"harbour", "tunnel"}) {
    SCOPED_TRACE(drive);
    const std::vector<DrivePathSegment> path = pathOf(drive);
    ASSERT_FALSE(path.empty());
    std::vector<SegmentForMatching> segments;
    // The road tiles' description of each segment supplies the country each item is expected to
    // carry.
    ASSERT_TRUE(findPathSegments(tiles, path, segments, error)) << error;
    // The whole path, uncut.
    const std::shared_ptr<CRoute> route = makeDriveRoute(tiles, path, {}, error);
    ASSERT_NE(route, nullptr) << error;

    ASSERT_EQ(route->items.size(), path.size());
    ASSERT_EQ(route->elements.size(), path.size());
    double pathMetres = 0.0;
    double itemMetres = 0.0;
    std::vector<MercatorPosition> joined;
    for (std::size_t k = 0; k < path.size(); ++k) {
      const RouteItem& item = *route->items[k];
      EXPECT_EQ(item.index, k);
      EXPECT_EQ(item.tileId, path[k].tileId);
      // segDir packs the segment index above a direction bit: index 3 travelled forward gives 3 <<
      // 1 | 1 = 7.
      EXPECT_EQ(item.segDir, path[k].segmentIndex << 1 | (path[k].forward ? 1 : 0));
      EXPECT_EQ(route->elements[k].segDir, item.segDir);
      // The tunnel drive starts in France.
      EXPECT_EQ(std::string(item.countryCode), CountryCodeTable::codeOf(segments[k].countryCode));
      if (std::string(drive) == "harbour") {
        EXPECT_EQ(std::string(item.countryCode), "MC");
      }
      ASSERT_GE(item.points.size(), 2u);
      // Travel order: each item starts where the one before it ends.
      if (k > 0) {
        EXPECT_EQ(item.points.front(), route->items[k - 1]->points.back()) << k;
      }
      // Whole metres of a float total, against the path's lengths in centimetres.
      EXPECT_NEAR(item.distanceToDestination, route->routeLength - pathMetres, 1.1);
      EXPECT_NEAR(item.timeToDestination, (route->routeLength - pathMetres) / 12.0, 1.0);
      pathMetres += path[k].lengthMetres;
      itemMetres += polylineMetres(item.points);
      // Skipping each later item's first point drops the joint it shares with the item before, so
      // the joined polyline repeats no point.
      joined.insert(joined.end(), item.points.begin() + (k > 0 ? 1 : 0), item.points.end());
      // An element's distance is cumulative, up to and including its own item.
      EXPECT_NEAR(route->elements[k].distance, pathMetres, 1.0);
    }
    EXPECT_NEAR(route->routeLength, pathMetres, 1.0);
    // The tiles' lengths and the great circles over the points differ by a few metres a km.
    EXPECT_NEAR(route->routeLength, itemMetres, route->routeLength * 0.002);
    EXPECT_NEAR(route->duration, pathMetres / 12.0, 0.1);

    // The route's own polyline is the items' joined, inside its box.
    ASSERT_EQ(route->mercatorPoints.size(), 2 * joined.size());
    for (std::size_t p = 0; p < joined.size(); ++p) {
      EXPECT_EQ(route->mercatorPoints[2 * p], joined[p].x);
      EXPECT_EQ(route->mercatorPoints[2 * p + 1], joined[p].y);
      EXPECT_TRUE(
          route->mercBBox.minimum.x <= joined[p].x && joined[p].x <= route->mercBBox.maximum.x &&
          route->mercBBox.minimum.y <= joined[p].y && joined[p].y <= route->mercBBox.maximum.y);
    }
    // The last element's point index is the last index of the flat coordinate array.
    EXPECT_EQ(route->elements.back().pointIndex,
              static_cast<int32_t>(route->mercatorPoints.size()) - 1);
    EXPECT_EQ(route->destinationX, joined.back().x);
    EXPECT_EQ(route->destinationY, joined.back().y);

    // The fixed fields the builder sets: success status, onboard source, completed, profile 0 and
    // a nonzero id.
    EXPECT_EQ(route->status, eSUCCESS);
    EXPECT_EQ(route->source, CRouterOutput::kSourceOnboard);
    EXPECT_TRUE(route->completed);
    EXPECT_EQ(route->input.routeProfile.profile, 0);
    EXPECT_NE(route->uniqueId, 0);
  }
}

TEST(DriveRouteTest, OnlyTheTunnelDriveHasTunnelItems) {
  std::string error;
  // An item's attributeFlag5 is read as its tunnel bit: none may be set on the harbour drive, and
  // at least one must be set on the tunnel drive.
  for (const auto& [drive, tunnels] : {std::pair{"harbour", false}, std::pair{"tunnel", true}}) {
    const std::shared_ptr<CRoute> route = makeDriveRoute(drivePrefix(drive), {}, error);
    ASSERT_NE(route, nullptr) << error;
    bool any = false;
    for (const auto& item : route->items) {
      any = any || item->attributeFlag5 != 0;
    }
    EXPECT_EQ(any, tunnels) << drive;
  }
  // The tunnel drive enters and leaves its tunnel: its first and last items are open road.
  const std::shared_ptr<CRoute> tunnel = makeDriveRoute(drivePrefix("tunnel"), {}, error);
  ASSERT_NE(tunnel, nullptr) << error;
  EXPECT_EQ(tunnel->items.front()->attributeFlag5, 0);
  EXPECT_EQ(tunnel->items.back()->attributeFlag5, 0);
}

TEST(DriveRouteTest, TheRouteStartsAndEndsWhereTheDriveDoes) {
  CompiledMapTiles tiles;
  std::string error;
  ASSERT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
  for (const char* drive : {"harbour", "detour", "tunnel"}) {
    SCOPED_TRACE(drive);
    const std::vector<DrivePathSegment> path = pathOf(drive);
    // The uncut route from the whole path, against which the route cut at the true ends is
    // compared.
    const std::shared_ptr<CRoute> whole = makeDriveRoute(tiles, path, {}, error);
    const std::shared_ptr<CRoute> route = makeDriveRoute(drivePrefix(drive), {}, error);
    ASSERT_NE(whole, nullptr) << error;
    ASSERT_NE(route, nullptr) << error;
    MercatorPosition first;
    MercatorPosition last;
    ASSERT_TRUE(readDriveEnds(drivePrefix(drive) + ".truth.log", first, last, error)) << error;

    // Cutting shortens only the first and last items; it neither drops nor adds one.
    ASSERT_EQ(route->items.size(), whole->items.size());
    const RouteItem& front = *route->items.front();
    const RouteItem& back = *route->items.back();
    ASSERT_GE(front.points.size(), 2u);
    ASSERT_GE(back.points.size(), 2u);
    // The drive's true positions lie on their road: the cut ends are their feet.
    EXPECT_LT(geoDistanceMeters(front.points.front(), first), 3.0);
    EXPECT_LT(geoDistanceMeters(back.points.back(), last), 3.0);
    // The first item keeps its far end and the last keeps its near end, where they join their
    // uncut neighbours.
    EXPECT_EQ(front.points.back(), whole->items.front()->points.back());
    EXPECT_EQ(back.points.front(), whole->items.back()->points.front());
    EXPECT_EQ(route->destinationX, back.points.back().x);
    EXPECT_EQ(route->destinationY, back.points.back().y);
    EXPECT_EQ(route->input.startMercator[0], front.points.front().x);
    EXPECT_EQ(route->input.startMercator[1], front.points.front().y);

    // The totals are the cut items': what the route lost lies before the start and past the end.
    double cutMetres = 0.0;
    for (const auto& item : route->items) {
      cutMetres += polylineMetres(item->points);
    }
    EXPECT_NEAR(route->routeLength, cutMetres, route->routeLength * 0.002 + 1.0);
    // The metres cut off the first item's front plus those cut off the last item's back; the
    // shortening of routeLength must match them within 2 m.
    const double lost = polylineMetres(whole->items.front()->points) - polylineMetres(front.points) +
                        polylineMetres(whole->items.back()->points) - polylineMetres(back.points);
    EXPECT_NEAR(whole->routeLength - route->routeLength, lost, 2.0);
    // The last item's distance to destination is its own cut length, and the first item's is the
    // whole cut route.
    EXPECT_NEAR(back.distanceToDestination, polylineMetres(back.points), 1.5);
    EXPECT_NEAR(front.distanceToDestination, route->routeLength, 1.0);
    EXPECT_NEAR(route->elements.back().distance, route->routeLength, 1.0);
    EXPECT_NEAR(route->duration, route->routeLength / 12.0, 0.1);
    EXPECT_EQ(route->elements.back().pointIndex,
              static_cast<int32_t>(route->mercatorPoints.size()) - 1);
    EXPECT_EQ(route->mercatorPoints[0], front.points.front().x);
    // Because the array is flat, its first value is the start's x and its last value is the
    // destination's y.
    EXPECT_EQ(route->mercatorPoints.back(), back.points.back().y);
  }

  // A log without positions is refused.
  ScratchFolder scratch;
  writeWholeFile(scratch / "empty.truth.log", "");
  MercatorPosition first;
  MercatorPosition last;
  EXPECT_FALSE(readDriveEnds(scratch / "empty.truth.log", first, last, error));
  writeWholeFile(scratch / "bad.truth.log", "43.7 7.4, 0\nnorth east\n");
  EXPECT_FALSE(readDriveEnds(scratch / "bad.truth.log", first, last, error));
  EXPECT_NE(error.find(":2:"), std::string::npos) << error;
}

TEST(DriveRouteTest, AViaPointSitsAtTheEndOfItsItemWithTimeAndDistanceFromTheStart) {
  const std::vector<DrivePathSegment> path = pathOf("harbour");
  // The via follows the middle item: with 9 path segments it sits after item 4.
  const std::size_t middle = path.size() / 2;
  DriveRouteOptions options;
  options.vias = {{middle, 7}};
  std::string error;
  CompiledMapTiles tiles;
  ASSERT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
  const std::shared_ptr<CRoute> route = makeDriveRoute(tiles, path, options, error);
  ASSERT_NE(route, nullptr) << error;
  ASSERT_EQ(route->viaInfo.size(), 1u);
  EXPECT_EQ(route->viaCount, 1);
  const ViaPointEntry& via = route->viaInfo[0];
  EXPECT_EQ(via.identifier, 7);
  EXPECT_EQ(via.viaState, 1);
  const RouteItem& item = *route->items[middle];
  // The via's segDir puts the tile id above 13 bits that hold the item's segDir: tile 5 with item
  // segDir 7 gives 5 << 13 | 7 = 40967.
  EXPECT_EQ(via.segDir, (path[middle].tileId << 13) | item.segDir);
  EXPECT_EQ(via.mercatorX, item.points.back().x);
  EXPECT_EQ(via.mercatorY, item.points.back().y);
  double before = 0.0;
  // The distance to the via includes the via's own item, up to its end.
  for (std::size_t k = 0; k <= middle; ++k) {
    before += path[k].lengthMetres;
  }
  EXPECT_NEAR(via.distanceToVia, before, 1.0);
  EXPECT_NEAR(via.timeToVia, before / 12.0, 1.0);
  ASSERT_EQ(route->input.viaPoints.size(), 1u);
  EXPECT_EQ(route->input.viaPoints[0].identifier, 7);

  // afterItem equal to the item count lies past the last item, so the route is refused.
  options.vias = {{path.size(), 8}};
  EXPECT_EQ(makeDriveRoute(drivePrefix("harbour"), options, error), nullptr);
}

TEST(DriveRouteTest, APublishedDriveRouteIsTheManagersUsableCurrentRoute) {
  ScratchFolder scratch;
  DriveRouteOptions options;
  options.folderRoot = scratch / "routes";
  std::string error;
  const std::shared_ptr<CRoute> route = makeDriveRoute(drivePrefix("harbour"), options, error);
  ASSERT_NE(route, nullptr) << error;
  // The route's folder is made directly under folderRoot.
  EXPECT_TRUE(std::filesystem::is_directory(route->tempFolder));
  EXPECT_EQ(std::filesystem::path(route->tempFolder).parent_path(), options.folderRoot);

  // The manager keeps its routes under the same folder the route was made in.
  std::unique_ptr<RouteManager> manager(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", scratch / "routes", VxRouterInitParameters{}));
  publishDriveRoute(*manager, route);
  // Once published, the route is at once the drawn and readable current route, with its own id at
  // index 0.
  EXPECT_EQ(manager->drawnCurrentRoute(), route);
  std::shared_ptr<CRoute> current;
  ASSERT_TRUE(manager->tryReadCurrentRoute(current));
  EXPECT_EQ(current, route);
  EXPECT_EQ(manager->routeIdAtIndex(0), route->uniqueId);
  EXPECT_EQ(manager->currentRouteIndex(), 0);
}

TEST(DriveRouteTest, BadPathsAreRefusedWithTheirLine) {
  ScratchFolder scratch;
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"words", "tile segment 1 10.0\n"},   {"direction 2", "5 3 2 10.0\n"},
      {"negative length", "5 3 1 -1\n"},    {"negative tile", "-5 3 1 10.0\n"},
      {"trailing field", "5 3 1 10.0 x\n"}, {"short", "5 3 1\n"},
      {"not finite", "5 3 1 nan\n"},
  };
  for (const auto& c : cases) {
    writeWholeFile(scratch / "bad.path", std::string("1 1 1 2.0\n") + c.text);
    std::vector<DrivePathSegment> path;
    std::string error;
    EXPECT_FALSE(readDrivePath(scratch / "bad.path", path, error)) << c.name;
    EXPECT_NE(error.find(":2:"), std::string::npos) << c.name << ": " << error;
  }
  std::vector<DrivePathSegment> path;
  std::string error;
  // A file that does not exist is refused as well.
  EXPECT_FALSE(readDrivePath(scratch / "missing.path", path, error));

  // A segment the road tiles do not hold, and an empty path.
  CompiledMapTiles tiles;
  ASSERT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
  // The path's only segment is expected to be absent from the road tiles, and the error must name
  // its index.
  EXPECT_EQ(makeDriveRoute(tiles, {{1, 4000, true, 10.0}}, {}, error), nullptr);
  EXPECT_NE(error.find("4000"), std::string::npos) << error;
  // An empty path gives no route.
  EXPECT_EQ(makeDriveRoute(tiles, {}, {}, error), nullptr);
}

}  // namespace
