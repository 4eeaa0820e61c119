/*
 * Covers LabelBox, an oriented rectangle built from a segment and a thickness; LabelRTree, which
 * stores such boxes and answers overlap queries; and placeSymbolsAlongPolyline, which lays out
 * symbol quads along a polyline and, when it is given a tree, skips spots that are already taken.
 * The helpers build boxes from segments: squareBox uses a horizontal segment whose thickness
 * equals its length, and diamondBox uses a 45-degree segment. The tree tests read its public
 * fields (boxes, records, children, count, workCounter) to check where inserts land, how many
 * nodes a query reaches, and that chains of 100,000 nested nodes can be queried, cleared and
 * destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "shared/vxcc/base/geometry/LabelBox.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/SymbolPlacement.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"

namespace {

// Fills a default-constructed box and drops the segment length that initFromSegment returns.
LabelBox segmentBox(float x1, float y1, float x2, float y2, float thickness) {
  LabelBox box;
  LabelBox::initFromSegment(box, x1, y1, x2, y2, thickness);
  return box;
}

// An axis-aligned square box of the given side centred at (x, y).
LabelBox squareBox(float x, float y, float side) {
  // The segment length and the thickness both equal the side, so the box is square, and y stays at
  // the centre line.
  return segmentBox(x - side / 2, y, x + side / 2, y, side);
}

// A square of the given side centred at (x, y), turned by 45 degrees.
LabelBox diamondBox(double x, double y, double side) {
  // Moving half / √2·√2 on each axis gives a diagonal segment of exactly side: 2·side/(2√2)·√2 =
  // side.
  const double half = side / 2 / std::sqrt(2.0);
  return segmentBox(static_cast<float>(x - half), static_cast<float>(y - half),
                    static_cast<float>(x + half), static_cast<float>(y + half),
                    static_cast<float>(side));
}

// A default box has no owner pair, invalid bounds, and zero radius and axis lengths.
TEST(LabelBox, StartsEmptyWithoutOwner) {
  const LabelBox box;
  EXPECT_EQ(box.ownerA, 0u);
  EXPECT_EQ(box.ownerB, 0u);
  EXPECT_FALSE(box.bounds.valid());
  EXPECT_EQ(box.radius, 0.0f);
  EXPECT_EQ(box.axisLengthSquared[1], 0.0);
}

// For the segment (0,0)–(3,4) with thickness 2, the length is 5, the unit direction is (0.6, 0.8)
// and the half-thickness normal is (−0.8, 0.6). That puts corner 0 at (−0.8, 0.6) and corner 3 at
// (3.8, 3.4). The corners span x −0.8..3.8 and y −0.6..4.6, which truncate toward zero to the
// bounds (0, 0, 3, 4). The axes are unnormalised: axes[0] is (3, 4) and axes[1] is the normal
// times the thickness. initFromSegment leaves ownerA untouched.
TEST(LabelBox, SegmentBoxHasCornersAxesAndTruncatedBounds) {
  LabelBox box;
  box.ownerA = 9;
  const double length = LabelBox::initFromSegment(box, 0, 0, 3, 4, 2);
  EXPECT_DOUBLE_EQ(length, 5.0);
  EXPECT_EQ(box.ownerA, 9u);
  EXPECT_FLOAT_EQ(box.corners[0].x, -0.8f);
  EXPECT_FLOAT_EQ(box.corners[0].y, 0.6f);
  EXPECT_FLOAT_EQ(box.corners[3].x, 3.8f);
  EXPECT_FLOAT_EQ(box.corners[3].y, 3.4f);
  EXPECT_EQ(box.bounds, IntBox(0, 0, 3, 4));
  EXPECT_FLOAT_EQ(box.center.x, 1.5f);
  EXPECT_FLOAT_EQ(box.radius, 5.0f);
  EXPECT_FLOAT_EQ(box.axes[0].x, 3);
  EXPECT_FLOAT_EQ(box.axes[1].x, -1.6f);
  EXPECT_NEAR(box.axisLengthSquared[0], 25.0, 1e-9);
}

// A zero-length segment must still give finite projection intervals; its bounds collapse to the
// point and its radius equals the thickness.
TEST(LabelBox, PointSegmentCollapsesWithoutDividingByZero) {
  const LabelBox box = segmentBox(5, 5, 5, 5, 3);
  EXPECT_EQ(box.bounds, IntBox(5, 5, 5, 5));
  EXPECT_FLOAT_EQ(box.radius, 3.0f);
  EXPECT_FALSE(std::isnan(box.intervalMin[0]));
  EXPECT_FALSE(std::isnan(box.intervalMax[1]));
}

// The first query runs parallel to the stored diagonal, about 14 units away, so the bounding boxes
// overlap and only the oriented test can separate them. The second query crosses the stored
// diagonal. The expected count of 2 is one step on the root per query.
TEST(LabelRTreeOverlaps, OrientedBoxesCollideOnlyWhenTheyMeet) {
  LabelRTree root;
  LabelRTree::insert(&root, segmentBox(0, 0, 100, 100, 4));
  EXPECT_FALSE(LabelRTree::overlaps(&root, segmentBox(20, 0, 100, 80, 4)));
  EXPECT_TRUE(LabelRTree::overlaps(&root, segmentBox(0, 100, 100, 0, 4)));
  EXPECT_EQ(root.workCounter, 2u);
}

// Diamonds whose centres are (side, side) apart have bounding boxes that overlap by 0.41·side, but
// their faces are √2·side − side apart along the diagonal. At half that distance they meet. The
// size of 5e6 checks that the separation still holds at large coordinates.
TEST(LabelRTreeOverlaps, HugeTurnedBoxesStillSeparate) {
  for (double side : {5e6, 50.0}) {
    LabelRTree root;
    LabelRTree::insert(&root, diamondBox(0, 0, side));
    EXPECT_FALSE(LabelRTree::overlaps(&root, diamondBox(side, side, side))) << side;
    EXPECT_TRUE(LabelRTree::overlaps(&root, diamondBox(side / 2, side / 2, side))) << side;
  }
}

// The size-4 square lies inside entry 0, so insert stores it in that entry's child. A query far
// away misses entry 0, so only the root's counter moves and the child is never visited.
TEST(LabelRTreeOverlaps, EntryMissingTheQueryIsNotSearchedBelow) {
  LabelRTree root;
  LabelRTree::insert(&root, squareBox(0, 0, 10));
  LabelRTree::insert(&root, squareBox(0, 0, 4));  // inside: goes to the entry's child
  ASSERT_NE(root.children[0], nullptr);
  EXPECT_FALSE(LabelRTree::overlaps(&root, squareBox(500, 500, 10)));
  EXPECT_EQ(root.workCounter, 1u);
  EXPECT_EQ(root.children[0]->workCounter, 0u);
  EXPECT_TRUE(LabelRTree::overlaps(&root, squareBox(1, 1, 1)));
}

// Sets the owner pair after construction, because initFromSegment keeps whatever owner the box
// already has.
LabelBox ownedSquare(float x, float y, float side, uint32_t ownerA, uint32_t ownerB) {
  LabelBox box = squareBox(x, y, side);
  box.ownerA = ownerA;
  box.ownerB = ownerB;
  return box;
}

// overlapsOtherOwner skips stored boxes whose owner pair equals the query's pair, but a zero pair
// on either side matches nothing. Plain overlaps ignores owners, so every case still overlaps.
TEST(LabelRTreeOverlaps, OwnBoxesNeverBlockAnOwnedQuery) {
  struct Case {
    uint32_t storedA, storedB, queryA, queryB;
    bool blocked;
  };
  const Case cases[] = {
      {7, 9, 7, 9, false},  // the label's own icon
      {7, 9, 7, 8, true},   // one half of the pair differs
      {0, 0, 7, 9, true},   // a box without owner
      {7, 9, 0, 0, true},   // a query without owner meets everything
  };
  for (const Case& c : cases) {
    LabelRTree root;
    LabelRTree::insert(&root, ownedSquare(0, 0, 10, c.storedA, c.storedB));
    const LabelBox query = ownedSquare(2, 2, 10, c.queryA, c.queryB);
    EXPECT_EQ(LabelRTree::overlapsOtherOwner(&root, query), c.blocked)
        << c.storedA << "," << c.storedB << " vs " << c.queryA << "," << c.queryB;
    EXPECT_TRUE(LabelRTree::overlaps(&root, query));
  }
}

// The first query shares the outer box's owner but lies inside the nested (5, 6) box, so the
// search must go on into the child even after skipping the own box. The second query at (−8, −8)
// spans −9..−7, inside the outer box but clear of the inner box's −1..3. The child's counter shows
// that it was searched.
TEST(LabelRTreeOverlaps, OwnBoxDoesNotHideAnotherBlockingBoxBelowIt) {
  LabelRTree root;
  LabelRTree::insert(&root, ownedSquare(0, 0, 20, 3, 4));
  LabelRTree::insert(&root, ownedSquare(1, 1, 4, 5, 6));  // nested: stored in the child
  ASSERT_NE(root.children[0], nullptr);
  EXPECT_TRUE(LabelRTree::overlapsOtherOwner(&root, ownedSquare(1, 1, 2, 3, 4)));
  EXPECT_FALSE(LabelRTree::overlapsOtherOwner(&root, ownedSquare(-8, -8, 2, 3, 4)));
  EXPECT_GE(root.children[0]->workCounter, 1u);
}

// Four disjoint squares fill the root's four entries. The fifth, at x 320, grows the entry at 300
// least, so that entry's box widens to (295, −5, 325, 5) and a child is made to hold the new box.
TEST(LabelRTreeInsert, FifthDisjointBoxGoesToTheLeastGrowingEntry) {
  LabelRTree root;
  for (float x : {0.0f, 100.0f, 200.0f, 300.0f}) {
    LabelRTree::insert(&root, squareBox(x, 0, 10));
  }
  EXPECT_EQ(root.entryCount(), 4);
  LabelRTree::insert(&root, squareBox(320, 0, 10));
  EXPECT_EQ(root.entryCount(), 4);
  ASSERT_NE(root.children[3], nullptr);
  EXPECT_EQ(root.children[3]->entryCount(), 1);
  EXPECT_EQ(root.boxes[3], IntBox(295, -5, 325, 5));
  EXPECT_TRUE(LabelRTree::overlaps(&root, squareBox(320, 0, 2)));
}

// A box that lies inside an existing entry goes to that entry's child even though the root has
// free entries.
TEST(LabelRTreeInsert, ContainedBoxDescendsEvenWithFreeEntries) {
  LabelRTree root;
  LabelRTree::insert(&root, squareBox(0, 0, 100));
  LabelRTree::insert(&root, squareBox(10, 10, 4));
  EXPECT_EQ(root.entryCount(), 1);
  ASSERT_NE(root.children[0], nullptr);
  EXPECT_EQ(root.children[0]->entryCount(), 1);
}

// A default LabelBox has invalid bounds, so inserting it leaves every entry box as it was. It is
// still stored in exactly one child.
TEST(LabelRTreeInsert, InvalidBoxIsStoredWithoutGrowingEntries) {
  LabelRTree root;
  for (float x : {0.0f, 100.0f, 200.0f, 300.0f}) {
    LabelRTree::insert(&root, squareBox(x, 0, 10));
  }
  const IntBox before[4] = {root.boxes[0], root.boxes[1], root.boxes[2], root.boxes[3]};
  LabelBox invalid;
  LabelRTree::insert(&root, invalid);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(root.boxes[i], before[i]);
  }
  int stored = 0;
  for (LabelRTree* child : root.children) {
    stored += child != nullptr ? child->entryCount() : 0;
  }
  EXPECT_EQ(stored, 1);
}

// Forty squares 50 apart overflow the root into children. The query first makes the root's counter
// non-zero, so the expected value after clear shows that the counter is reset and then counts each
// direct child deleted.
TEST(LabelRTreeClear, EmptiesTheRootAndCountsItsDeletedChildren) {
  LabelRTree root;
  for (int i = 0; i < 40; ++i) {
    LabelRTree::insert(&root, squareBox(static_cast<float>(i * 50), 0, 10));
  }
  LabelRTree::overlaps(&root, squareBox(0, 0, 1));
  int children = 0;
  for (LabelRTree* child : root.children)
    children += child != nullptr;
  LabelRTree::clear(&root);
  EXPECT_EQ(root.entryCount(), 0);
  EXPECT_EQ(root.workCounter, static_cast<std::uint32_t>(children));
  EXPECT_EQ(root.resetOnlyCounter, 0u);
  for (LabelRTree* child : root.children)
    EXPECT_EQ(child, nullptr);
  EXPECT_FALSE(LabelRTree::overlaps(&root, squareBox(0, 0, 1)));
}

// Nested boxes make the tree a chain. Inserting walks the whole chain, so building
// one of 100,000 by insert takes ~5·10^9 node steps; insert builds a short chain, and
// the long one is linked directly in the same shape.
TEST(LabelRTreeDepth, NestedBoxesFormAChain) {
  // Sides shrink from 4010 to 12, so each box lies inside the one before and descends through
  // children[0]. Walking that chain, each node holds one box, except possibly a trailing empty
  // node.
  LabelRTree root;
  constexpr int kBoxes = 2000;
  for (int i = 0; i < kBoxes; ++i) {
    LabelRTree::insert(&root, squareBox(0, 0, static_cast<float>(2 * (kBoxes - i) + 10)));
  }
  int depth = 0;
  for (const LabelRTree* node = &root; node != nullptr; node = node->children[0]) {
    EXPECT_EQ(node->entryCount(), node->children[0] != nullptr || depth + 1 == kBoxes ? 1 : 0);
    ++depth;
  }
  EXPECT_GE(depth, kBoxes);
}

TEST(LabelRTreeDepth, HundredThousandNestedBoxesNeedNoDeepStack) {
  constexpr int kBoxes = 100000;
  // Builds the chain by hand, node by node, with the bounds, record and count that insert would
  // give; the sides run from 200,010 down to 12.
  auto root = std::make_unique<LabelRTree>();
  LabelRTree* node = root.get();
  for (int i = 0; i < kBoxes; ++i) {
    const LabelBox box = squareBox(0, 0, static_cast<float>(2 * (kBoxes - i) + 10));
    node->boxes[0] = box.bounds;
    node->records[0] = box;
    node->count = 1;
    if (i + 1 < kBoxes) {
      node->children[0] = new LabelRTree();
      node = node->children[0];
    }
  }
  // A query that meets every entry box but no stored box walks the whole chain.
  LabelBox ring = squareBox(0, 0, 1);
  // Only the centre is moved; the bounds stay those of a unit square at the origin.
  ring.center = {1e6f, 1e6f};
  EXPECT_FALSE(LabelRTree::overlaps(root.get(), ring));
  // node is now the deepest node, and this query is the first to reach it.
  EXPECT_EQ(node->workCounter, 1u);  // the deepest node was visited
  EXPECT_TRUE(LabelRTree::overlaps(root.get(), squareBox(0, 0, 1)));
  LabelRTree::clear(root.get());
  EXPECT_EQ(root->entryCount(), 0);
  // The root has one direct child, so clear leaves its counter at 1, as in the clear test above.
  EXPECT_EQ(root->workCounter, 1u);

  // The destructor frees a chain left behind.
  node = root.get();
  for (int i = 0; i < kBoxes; ++i) {
    node->children[0] = new LabelRTree();
    node = node->children[0];
  }
}

struct Symbols {
  std::vector<float> positions;
  std::vector<float> texture;
};

// Runs placeSymbolsAlongPolyline with separate position and texture vectors, an optional tree and
// an offset that defaults to zero.
Symbols place(const std::vector<vec2<int>>& points, float w, float h, float spacing,
              LabelRTree* tree, vec2<float> offset = {}) {
  Symbols s;
  placeSymbolsAlongPolyline(points.data(), static_cast<int>(points.size()), s.positions, s.texture,
                            w, h, spacing, offset, tree);
  return s;
}

TEST(SymbolPlacement, SymbolsFitEvenlyInsideSegments) {
  // A 29-unit segment gets no 20-unit symbol and a 30-unit segment gets one. Its six vertices (two
  // triangles) take 12 position floats and 12 texture floats, centred at 15: back at 5, front at
  // 25, sides at ±2.
  EXPECT_TRUE(place(pointsOf<int>({{0, 0}, {29, 0}}), 20, 4, 0, nullptr).positions.empty());
  const Symbols one = place(pointsOf<int>({{0, 0}, {30, 0}}), 20, 4, 0, nullptr);
  ASSERT_EQ(one.positions.size(), 12u);
  EXPECT_FLOAT_EQ(one.positions[0], 5);   // back at 15 − 10
  EXPECT_FLOAT_EQ(one.positions[1], 2);   // side h / 2
  EXPECT_FLOAT_EQ(one.positions[6], 25);  // front
  EXPECT_EQ(one.texture, (std::vector<float>{0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1}));

  // Five 10-unit symbols with spacing 10 on a 100-unit segment are centred at 100·j/6, evenly
  // spaced.
  const Symbols five = place(pointsOf<int>({{0, 0}, {100, 0}}), 10, 2, 10, nullptr);
  ASSERT_EQ(five.positions.size(), 5u * 12);
  for (int j = 1; j <= 5; ++j) {
    const float back = five.positions[(j - 1) * 12];
    EXPECT_NEAR(back + 5, 100.0f * j / 6, 1e-4) << j;
  }
}

// The second run with the same tree finds every spot taken, while a run without a tree places as
// many symbols as the first.
TEST(SymbolPlacement, TreeKeepsASpotFromBeingUsedTwice) {
  const auto road = pointsOf<int>({{0, 0}, {100, 0}, {100, 100}});
  LabelRTree tree;
  const std::size_t first = place(road, 10, 4, 10, &tree).positions.size();
  EXPECT_GT(first, 0u);
  EXPECT_TRUE(place(road, 10, 4, 10, &tree).positions.empty());
  EXPECT_EQ(place(road, 10, 4, 10, nullptr).positions.size(), first);
}

// When both outputs are the same vector, each vertex is x, y, u, v, so one symbol's six vertices
// take 24 floats. The first vertex is (5, 2) with texture (0, 0).
TEST(SymbolPlacement, SharedVectorInterleavesTwentyFourFloatsPerSymbol) {
  const auto road = pointsOf<int>({{0, 0}, {30, 0}});
  std::vector<float> shared;
  placeSymbolsAlongPolyline(road.data(), 2, shared, shared, 20, 4, 0, {}, nullptr);
  ASSERT_EQ(shared.size(), 24u);
  EXPECT_EQ((std::vector<float>(shared.begin(), shared.begin() + 4)),
            (std::vector<float>{5, 2, 0, 0}));
}

// The tree entry is the symbol's 5..25 by −2..2 box shifted by the offset; the vertex positions
// equal those of an unshifted run.
TEST(SymbolPlacement, OffsetMovesTheBoxesButNotTheVertices) {
  const auto road = pointsOf<int>({{0, 0}, {30, 0}});
  LabelRTree tree;
  const Symbols moved = place(road, 20, 4, 0, &tree, {1000, 2000});
  EXPECT_EQ(moved.positions, place(road, 20, 4, 0, nullptr).positions);
  EXPECT_EQ(tree.boxes[0], IntBox(1005, 1998, 1025, 2002));
}

// Negative spacing, negative width, and NaN or infinite sizes each produce no vertices.
TEST(SymbolPlacement, UnusableSizesPlaceNothing) {
  const auto road = pointsOf<int>({{0, 0}, {1000, 0}});
  for (const auto& [w, h, spacing] :
       std::vector<std::tuple<float, float, float>>{{10, 2, -10},
                                                    {-5, 2, 0},
                                                    {NAN, 2, 0},
                                                    {10, INFINITY, 0},
                                                    {10, 2, NAN},
                                                    {INFINITY, 2, 0}}) {
    EXPECT_TRUE(place(road, w, h, spacing, nullptr).positions.empty()) << w << " " << spacing;
  }
}

}  // namespace
