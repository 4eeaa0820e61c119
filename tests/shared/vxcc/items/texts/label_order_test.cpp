/*
 * Checks the two sort comparators. labelOrderGreater orders by weight plus baseValue, added in 64
 * bits so sums past the 32-bit range still compare correctly. depthGreater puts larger depths
 * first. Both return false for equal keys, as std::sort requires.
 */
#include "shared/vxcc/items/texts/LabelOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Candidate {
  int32_t weight;
  int64_t baseValue;
  int id;
};

struct Drawable {
  int32_t depth;
  int id;
};

TEST(LabelOrder, KeysAreSummedInSixtyFourBits) {
  const Candidate heavyBase{-1, int64_t{1} << 33, 1};
  const Candidate heavyWeight{INT32_MAX, 0, 2};
  EXPECT_TRUE(labelOrderGreater(heavyBase, heavyWeight));
  EXPECT_FALSE(labelOrderGreater(heavyWeight, heavyBase));
  // Equal keys keep neither before the other.
  const Candidate same{5, 10, 3};
  const Candidate sameSum{10, 5, 4};
  EXPECT_FALSE(labelOrderGreater(same, sameSum));
  EXPECT_FALSE(labelOrderGreater(sameSum, same));

  // Keys are 0, −2^31, 3 − 1 = 2 and −7 + 100 = 93, so descending order gives ids 4, 3, 1, 2.
  std::vector<Candidate> candidates{{0, 0, 1}, {INT32_MIN, 0, 2}, {3, -1, 3}, {-7, 100, 4}};
  std::sort(candidates.begin(), candidates.end(), labelOrderGreater<Candidate>);
  std::vector<int> order;
  for (const Candidate& c : candidates) {
    order.push_back(c.id);
  }
  EXPECT_EQ(order, (std::vector<int>{4, 3, 1, 2}));
}

TEST(LabelOrder, DepthSortsFarthestFirst) {
  std::vector<Drawable> drawables{{10, 1}, {-5, 2}, {INT32_MAX, 3}, {0, 4}};
  std::sort(drawables.begin(), drawables.end(), depthGreater<Drawable>);
  std::vector<int> order;
  for (const Drawable& d : drawables) {
    order.push_back(d.id);
  }
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 2}));
  EXPECT_FALSE(depthGreater(Drawable{1, 0}, Drawable{1, 1}));
}

}  // namespace
