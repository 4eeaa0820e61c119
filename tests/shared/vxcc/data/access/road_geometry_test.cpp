/*
 * Checks the road geometry helpers and road searches on small hand-built tiles, with no map data
 * or network. tileOf turns absolute polylines into a RoadTile whose points are stored relative to
 * the tile corner. These tiles feed locating, projection and compass headings, and then the two
 * searches. collectSegmentsAround pulls tiles through a fetch callback and reports ids it cannot
 * get. findNearestNamedRoad asks a tree-query callback for tiles within squares that grow around
 * the point. The callbacks record their calls, so the tests can check how many squares the search
 * tried.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "shared/vxcc/data/access/RoadGeometry.h"
#include "shared/vxcc/data/access/RoadSearch.h"
#include "shared/vxcc/data/formats/RoadTile.h"

namespace {

// A tile at `corner` whose segments are the given absolute polylines, one element each.
std::shared_ptr<RoadTile> tileOf(int32_t id, MercatorPosition corner,
                                 const std::vector<std::vector<MercatorPosition>>& polylines,
                                 uint32_t valueA = 0) {
  // The box is 100000 units square from the corner. Each polyline becomes one element holding one
  // segment. An element's subgroup word is 0x5000 plus its index, so the first element's word is
  // 0x5000.
  auto tile = std::make_shared<RoadTile>();
  tile->tileId = id;
  tile->box = {corner.x, corner.y, corner.x + 100000, corner.y + 100000};
  for (const std::vector<MercatorPosition>& polyline : polylines) {
    RoadElement element;
    element.firstSegment = static_cast<uint16_t>(tile->segments.size());
    element.segmentCount = 1;
    element.subgroupWord = 0x5000u + static_cast<uint32_t>(tile->elements.size());
    tile->elements.push_back(element);
    RoadSegment segment;
    segment.firstPoint = static_cast<int32_t>(tile->points.size());
    segment.pointEnd = segment.firstPoint + static_cast<int32_t>(polyline.size());
    segment.valueA = valueA;
    tile->segments.push_back(segment);
    for (const MercatorPosition& point : polyline) {
      // Points are stored relative to the corner, so the code under test must add it back to get
      // absolute positions.
      tile->points.push_back({point.x - corner.x, point.y - corner.y});
    }
  }
  return tile;
}

TEST(RoadGeometryTest, LocatesPointsOnTheNearestSubSegment) {
  struct Case {
    MercatorPosition p;
    int32_t subSegment;
    float ratio;
    MercatorPosition projected;
    float fraction;
    int32_t heading;
    float length;
  };
  // The segment (0,0) (10,0) (10,10), moved by the tile corner so that tile-relative and
  // absolute coordinates differ.
  const MercatorPosition corner{16000000, 11000000};
  const auto at = [&](int32_t x, int32_t y) {
    return MercatorPosition{corner.x + x, corner.y + y};
  };
  const auto tile = tileOf(7, corner, {{at(0, 0), at(10, 0), at(10, 10)}});
  // The segment is 20 long. For (5,3): the foot is (5,0), the ratio 0.5 and the fraction 5/20 =
  // 0.25, heading east (90). For (12,8): sub-segment 1, foot (10,8), fraction (10+8)/20 = 0.9,
  // heading south (180), because y grows southward. For (-4,-4), the ratio is clamped at the
  // start, to 0.
  const Case cases[] = {
      {at(5, 3), 0, 0.5f, at(5, 0), 0.25f, 90, 10.0f},
      {at(12, 8), 1, 0.8f, at(10, 8), 0.9f, 180, 10.0f},
      {at(-4, -4), 0, 0.0f, at(0, 0), 0.0f, 90, 10.0f},
  };
  for (const Case& c : cases) {
    RoadPosition position;
    position.tileId = 7;
    position.segmentIndex = 0;
    position.subSegmentIndex = -1;
    ASSERT_TRUE(locateOnTileSegment(*tile, c.p, position));
    EXPECT_EQ(position.subSegmentIndex, c.subSegment);
    EXPECT_FLOAT_EQ(position.ratio, c.ratio);
    EXPECT_EQ(position.projected, c.projected);
    EXPECT_FLOAT_EQ(position.fraction, c.fraction);
    EXPECT_EQ(position.heading, c.heading);
    EXPECT_FLOAT_EQ(position.subSegmentLength, c.length);
    EXPECT_EQ(position.point, c.p);
    EXPECT_EQ(position.subSegmentStart, at(c.subSegment == 0 ? 0 : 10, 0));
  }
  // A chosen sub-segment is kept even when another is nearer.
  RoadPosition chosen;
  // Sub-segment 1 runs from (10,0) to (10,10). The point (5,3) projects to (10,3), so the fraction
  // is (10+3)/20 = 0.65.
  chosen.subSegmentIndex = 1;
  ASSERT_TRUE(locateOnTileSegment(*tile, at(5, 3), chosen));
  EXPECT_EQ(chosen.projected, at(10, 3));
  EXPECT_FLOAT_EQ(chosen.fraction, 0.65f);
}

// The second polyline has one point, so its segment has no sub-segment. A failed locate leaves
// subSegmentIndex and ratio as set and heading at -1.
TEST(RoadGeometryTest, UnknownSegmentsAndSubSegmentsWriteNothing) {
  const auto tile = tileOf(7, {0, 0}, {{{0, 0}, {10, 0}, {10, 10}}, {{5, 5}}});
  struct Case {
    int32_t segment;
    int32_t subSegment;
  };
  // Past the segments, negative, past the sub-segments, and a one-point segment.
  for (const Case& c : {Case{2, -1}, Case{-1, 0}, Case{0, 2}, Case{1, -1}, Case{1, 0}}) {
    RoadPosition position;
    position.segmentIndex = c.segment;
    position.subSegmentIndex = c.subSegment;
    position.ratio = 42.0f;
    ASSERT_FALSE(locateOnTileSegment(*tile, {5, 3}, position)) << c.segment << " " << c.subSegment;
    EXPECT_EQ(position.subSegmentIndex, c.subSegment);
    EXPECT_EQ(position.ratio, 42.0f);
    EXPECT_EQ(position.heading, -1);
  }
}

// 0 is north (negative y) and angles grow clockwise. (3,0) has no heading but (4,0) has, so a
// sub-segment must be longer than 3. A direction just west of north gives 359, not 360.
TEST(RoadGeometryTest, HeadingsAreCompassDegrees) {
  struct Case {
    MercatorPosition b;
    int32_t heading;
  };
  // y grows southward; a sub-segment of 3 units or less has no direction.
  const Case cases[] = {{{100, 0}, 90}, {{0, 100}, 180},   {{-100, 0}, 270},
                        {{0, -100}, 0}, {{100, 100}, 135}, {{3, 0}, -1},
                        {{0, 0}, -1},   {{4, 0}, 90},      {{-1, -1000}, 359}};
  for (const Case& c : cases) {
    EXPECT_EQ(compassHeading({0, 0}, c.b), c.heading) << c.b.x << "," << c.b.y;
  }
}

// With world = 2^25, products such as world * world reach 2^50, beyond 32 bits. Projecting (2^24,
// 0) onto the diagonal gives ratio 2^49 / 2^51 = 0.25 and foot (2^23, 2^23).
TEST(RoadGeometryTest, WorldSizedCoordinatesDoNotOverflow) {
  const int32_t world = 1 << 25;
  const SubSegmentProjection foot = projectOntoSubSegment({world / 2, 0}, {0, 0}, {world, world});
  EXPECT_DOUBLE_EQ(foot.ratio, 0.25);
  EXPECT_EQ(foot.point, (MercatorPosition{world / 4, world / 4}));
  EXPECT_NEAR(foot.length, world * 1.4142135623730951, 1.0);
  EXPECT_NEAR(distanceToSubSegment({0, world}, {0, 0}, {world, 0}), world, 1e-6);
  EXPECT_EQ(compassHeading({world - 1, 0}, {0, world - 1}), 225);
}

// The zero-length first piece still counts as sub-segment 0, so the foot lands on sub-segment 1.
// In the bent line, along = 10 + 10 + 0 + 6 = 26 and total = 30. Projection fails for one point,
// for all-equal points and for no points.
TEST(RoadGeometryTest, ProjectsOntoPolylinesSkippingRepeatedPoints) {
  PolylineProjection projection;
  const std::vector<MercatorPosition> line = {{0, 0}, {0, 0}, {10, 0}};
  ASSERT_TRUE(projectOntoPolyline({4, -2}, line.data(), line.size(), projection));
  EXPECT_EQ(projection.subSegment, 1);
  EXPECT_EQ(projection.point, (MercatorPosition{4, 0}));
  EXPECT_DOUBLE_EQ(projection.along, 4.0);
  EXPECT_DOUBLE_EQ(projection.total, 10.0);

  const std::vector<MercatorPosition> bent = {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}};
  ASSERT_TRUE(projectOntoPolyline({4, 12}, bent.data(), bent.size(), projection));
  EXPECT_EQ(projection.subSegment, 3);
  EXPECT_EQ(projection.point, (MercatorPosition{4, 10}));
  EXPECT_DOUBLE_EQ(projection.along, 26.0);
  EXPECT_DOUBLE_EQ(projection.total, 30.0);

  const std::vector<MercatorPosition> single = {{3, 3}};
  const std::vector<MercatorPosition> equal = {{3, 3}, {3, 3}};
  EXPECT_FALSE(projectOntoPolyline({0, 0}, single.data(), single.size(), projection));
  EXPECT_FALSE(projectOntoPolyline({0, 0}, equal.data(), equal.size(), projection));
  EXPECT_FALSE(projectOntoPolyline({0, 0}, nullptr, 0, projection));
}

TEST(RoadGeometryTest, RadiusGrowsWithLatitude) {
  // The point y = 2^24 is treated as the equator. There, 100 m is expected to span 100 * 2^25 /
  // 40040000 units. At 60° N the same metres span twice as many units.
  const float atEquator = metresToMapUnits(1 << 24, 100.0f);
  EXPECT_NEAR(atEquator, 100.0 * 33554432.0 / 40040000.0, 1e-3);
  const int32_t sixtyNorth = static_cast<int32_t>(gpsToMercator(0.0, 60.0).y);
  EXPECT_NEAR(metresToMapUnits(sixtyNorth, 100.0f), 2.0 * atEquator, 1e-3);
}

// Three tiles with one segment each, along y = 0 at x 1000, 2000 and 3000, 100 long.
struct ThreeTiles {
  // Ids are not in x order: tile 2, at x 1000, is nearest the origin. fetch returns nullptr for
  // any other id, such as 4. Its lambda captures this, so the ThreeTiles must outlive it.
  std::map<uint32_t, std::shared_ptr<const RoadTile>> tiles{
      {1, tileOf(1, {0, 0}, {{{3000, 0}, {3100, 0}}})},
      {2, tileOf(2, {0, 0}, {{{1000, 0}, {1100, 0}}})},
      {3, tileOf(3, {0, 0}, {{{2000, 0}, {2100, 0}}})},
  };
  RoadTileFetch fetch() const {
    return [this](uint32_t id) -> std::shared_ptr<const RoadTile> {
      const auto found = tiles.find(id);
      return found != tiles.end() ? found->second : nullptr;
    };
  }
};

// Nothing lies within 50 of (0,0). With fallback 1, only the nearest offer is kept: tile 2's
// start, 1000 away. Tile 4 cannot be fetched and is reported missing.
TEST(RoadSearchTest, FallbackKeepsOnlyTheNearestOfferWhenNothingIsInRange) {
  const ThreeTiles three;
  SegmentsByDistance found;
  std::set<uint32_t> missing;
  ASSERT_TRUE(
      collectSegmentsAround({1, 2, 3, 4}, three.fetch(), 0, 0, 50.0f, 1, &missing, nullptr, found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->second.tileReference, 2);
  EXPECT_FLOAT_EQ(found.begin()->first, 1000.0f);
  EXPECT_EQ(missing, (std::set<uint32_t>{4}));

  // With fallback 0 the search returns false. It also clears found, including the entry placed
  // there beforehand.
  found.emplace(1.0f, NearSegment{});
  EXPECT_FALSE(
      collectSegmentsAround({1, 2, 3}, three.fetch(), 0, 0, 50.0f, 0, nullptr, nullptr, found));
  EXPECT_TRUE(found.empty());
}

TEST(RoadSearchTest, FallbackOffersGoWhenASegmentIsInRange) {
  const ThreeTiles three;
  SegmentsByDistance found;
  // Tile 3's segment is 30 from (2050,30), which is within 100. The out-of-range offers from tiles
  // 1 and 2 are dropped.
  ASSERT_TRUE(collectSegmentsAround({1, 2, 3}, three.fetch(), 2050, 30, 100.0f, 1, nullptr, nullptr,
                                    found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->second.tileReference, 3);
  EXPECT_FLOAT_EQ(found.begin()->first, 30.0f);
}

TEST(RoadSearchTest, ClearedKeepRunningFlagStopsTheSearch) {
  const ThreeTiles three;
  SegmentsByDistance found;
  // The flag is already false, so the search gives up and returns false.
  const std::atomic<bool> keepRunning{false};
  EXPECT_FALSE(collectSegmentsAround({1, 2, 3}, three.fetch(), 2050, 30, 100.0f, 1, nullptr,
                                     &keepRunning, found));
}

TEST(RoadSearchTest, NearestNamedRoadComesFromTheFirstSquareThatSelectsATile) {
  // Tile 1's box meets the 10-unit square round P; its named road is 50 away. Tile 2's box
  // only meets the 40-unit square, though its road is 30 away.
  const MercatorPosition p{1000, 1000};
  std::map<uint32_t, std::shared_ptr<RoadTile>> tiles;
  tiles[1] = tileOf(1, {0, 0}, {{{1050, 900}, {1050, 1100}}, {{1001, 900}, {1001, 1100}}});
  // Tile 1's box is moved to x0 = 1005 so that it meets the first square, 990 to 1010.
  tiles[1]->box = {1005, 0, 5000, 5000};
  // classValue is expected to be the country code plus groupValue shifted left by 9: 137 | 3 << 9
  // = 1673.
  tiles[1]->segments[0].valueA = (3u << 20) | 17u;
  tiles[1]->segments[0].country = 137;
  tiles[1]->segments[0].groupValue = 3;
  tiles[2] = tileOf(2, {0, 0}, {{{1030, 900}, {1030, 1100}}}, (4u << 20) | 1u);
  tiles[2]->box = {1030, 0, 5000, 5000};
  // The points were made relative to (0, 0): keep them where they are.
  for (auto& [id, tile] : tiles) {
    for (MercatorPosition& point : tile->points) {
      point.x -= tile->box.x0;
    }
  }
  std::vector<TileBox> queried;
  // Records each square it is asked for and returns every tile whose box meets it.
  const RoadTreeQuery query = [&](const TileBox& box, std::vector<uint32_t>& ids) {
    queried.push_back(box);
    for (const auto& [id, tile] : tiles) {
      if (tile->box.meets(box)) {
        ids.push_back(id);
      }
    }
  };
  // at() throws for an absent id, so the search must fetch only ids that the query returned.
  const RoadTileFetch fetch = [&](uint32_t id) -> std::shared_ptr<const RoadTile> {
    return tiles.at(id);
  };
  const RoadAttributeTable noAttributes;
  NearestRoad nearest;
  // The unnamed road of tile 1 at distance 1 is not a candidate.
  ASSERT_EQ(findNearestNamedRoad(p, query, fetch, noAttributes, nearest), 1);
  EXPECT_EQ(nearest.tileId, 1);
  EXPECT_EQ(nearest.textId, (3u << 20) | 17u);
  EXPECT_EQ(nearest.classValue, 137 | 3 << 9);
  EXPECT_EQ(nearest.elementWord, 0x5000u);
  EXPECT_EQ(queried.size(), 1u);

  // Value B names the road when value A does not.
  tiles[1]->segments[0].valueA = 3u << 20;
  tiles[1]->segments[0].valueB = (3u << 20) | 18u;
  ASSERT_EQ(findNearestNamedRoad(p, query, fetch, noAttributes, nearest), 1);
  EXPECT_EQ(nearest.textId, (3u << 20) | 18u);

  // Without tile 1 the search widens until tile 2's box is met.
  tiles.erase(1);
  queried.clear();
  // Squares of half-size 10, 20 and 40 are tried. The third, 960 to 1040, is the first to meet
  // tile 2's box at x0 = 1030.
  ASSERT_EQ(findNearestNamedRoad(p, query, fetch, noAttributes, nearest), 2);
  EXPECT_EQ(queried.size(), 3u);
  EXPECT_EQ(queried.back(), (TileBox{960, 960, 1040, 1040}));

  tiles.clear();
  queried.clear();
  nearest = NearestRoad{};
  // The half-size doubles up to 640 over seven squares, then the search returns 0 and leaves
  // nearest untouched.
  EXPECT_EQ(findNearestNamedRoad(p, query, fetch, noAttributes, nearest), 0);
  EXPECT_EQ(queried.size(), 7u);
  EXPECT_EQ(queried.back(), (TileBox{360, 360, 1640, 1640}));
  EXPECT_EQ(nearest.tileId, 0);
}

}  // namespace
