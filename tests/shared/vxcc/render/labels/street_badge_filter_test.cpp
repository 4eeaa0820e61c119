// Which road badges of the visible tiles the badge job takes as candidates.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/render/labels/StreetBadgeFilter.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The view spans 1000 to 2000 on both axes, so a 12-unit-wide badge starting at 989 ends exactly
// on x 1000, while one starting at 988 ends at 999, outside.
constexpr MercatorBox kView{1000, 1000, 2000, 2000};

// The box is inclusive: its far corner is the origin plus size minus one. At most 7 characters are
// copied, so "St Roman" is stored as "St Roma".
BadgeText badgeOver(const char* number, int32_t minX, int32_t minY, int32_t width, int32_t height) {
  BadgeText badge;
  std::strncpy(badge.text.data(), number, 7);
  badge.box = ItemBox{minX, minY, minX + width - 1, minY + height - 1};
  return badge;
}

TEST(StreetBadgeFilterTest, SizeViewBoxAndStreetNamesIn3D) {
  struct Case {
    const char* what;
    BadgeText badge;
    bool view3D;
    bool taken;
  };
  // The expected results take a badge once its width reaches 12 or its height reaches 8 pixels: 11
  // × 7 is dropped, while 12 × 1 and 1 × 8 are kept.
  const Case cases[] = {
      {"11 x 7 px", badgeOver("A8", 1500, 1500, 11, 7), false, false},
      {"12 x 1 px", badgeOver("A8", 1500, 1500, 12, 1), false, true},
      {"1 x 8 px", badgeOver("A8", 1500, 1500, 1, 8), false, true},
      {"touches the left edge", badgeOver("A8", 989, 1500, 12, 8), false, true},
      {"touches the bottom edge", badgeOver("A8", 1500, 2000, 12, 8), false, true},
      {"one unit left of the view", badgeOver("A8", 988, 1500, 12, 8), false, false},
      {"one unit above the view", badgeOver("A8", 1500, 2001, 12, 8), false, false},
      {"St in 3D", badgeOver("St Roman", 1500, 1500, 12, 8), true, false},
      {"St in 2D", badgeOver("St Roman", 1500, 1500, 12, 8), false, true},
      {"ST in 3D", badgeOver("ST1", 1500, 1500, 12, 8), true, true},
      {"st in 3D", badgeOver("st1", 1500, 1500, 12, 8), true, true},
      {"S alone in 3D", badgeOver("S", 1500, 1500, 12, 8), true, true},
      {"empty box", BadgeText{}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isStreetBadgeCandidate(c.badge, 1.0, kView, c.view3D), c.taken) << c.what;
  }
  // The size is taken on screen: 6 × 4 units at 2 pixels a unit is 12 × 8 pixels.
  EXPECT_TRUE(isStreetBadgeCandidate(badgeOver("A8", 1500, 1500, 6, 1), 2.0, kView, false));
  // 5 × 3 units at 2 pixels a unit is 10 × 6 pixels, under both limits.
  EXPECT_FALSE(isStreetBadgeCandidate(badgeOver("A8", 1500, 1500, 5, 3), 2.0, kView, false));
}

}  // namespace
