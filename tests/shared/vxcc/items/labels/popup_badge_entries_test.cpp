// Road badges of pop-up frames handed to the pop-up label object as pop-up entries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/BadgeBatch.h"
#include "shared/vxcc/items/labels/IconBatch.h"
#include "shared/vxcc/items/labels/PopupBadgeEntries.h"
#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"

namespace {

// Font id, shield texture id and layer code are read back from each entry as fontIndex, styleKey
// and code.
constexpr int32_t kFont = 3;
constexpr int32_t kShieldTexture = 7;
constexpr int16_t kLayer = 40;
// Mercator x and y of the view centre, and the y of every badge path.
constexpr int32_t kCentre = 3200;

BadgeText shield(const char* number, int32_t x, int shieldRow) {
  BadgeText badge;
  std::strncpy(badge.text.data(), number, 7);
  badge.pathOrigin = {x, kCentre};
  badge.pathPoints = {{0, 0}, {1, 0}};
  badge.pathDistances = {0, 1};
  badge.layerCode = kLayer;
  badge.textColour = GLColor{0.1f, 0.2f, 0.3f, 1.0f};
  badge.haloColour = GLColor{0.9f, 0.8f, 0.7f, 1.0f};
  badge.texLeft = 0.5f;
  badge.texRight = 1.0f;
  badge.texTop = static_cast<float>(shieldRow) * 0.125f;
  badge.texBottom = badge.texTop + 0.125f;
  return badge;
}

TEST(PopupBadgeEntriesTest, PlacedBadgesBecomeParallelEntriesAndDrawNothingThemselves) {
  ZoomScaleTable::fill();
  BadgeBatch::FontMap fonts;
  fonts[kFont] = std::make_unique<TextureFont>(
      std::vector<std::string>{bundleFont("DejaVuSans.ttf")}, true, 1.0f, kFont, 16.0f, 1);
  VXStyle style;
  style.text.badge.font.id = kFont;
  style.text.badge.font3D.id = kFont;
  auto reference = std::make_shared<StyleBadge>();
  reference->id = kShieldTexture;
  style.text.badge.reference = reference;
  VXViewState view;
  view.centerX = kCentre;
  view.centerY = kCentre;
  view.scale = 0.05f;
  view.viewportWidth = 512;
  view.viewportHeight = 512;
  view.zoom = 17.0f;
  // The visible area covers both badge positions, x 1000 and x 5000, as well as the centre.
  view.visibleAreas[0] = MercatorBox{0, 0, 6399, 6399};

  std::mutex mutex;
  RoadLabels popups(RoadLabels::kPopupObject, mutex);
  PopupBadgeEntries sink(popups);
  LabelRTree tree;
  std::vector<PlacedBadge> placed;
  IconBatchMap icons;
  // The sink hands placed badges to the pop-up object, and the icon map and the batch stay empty.
  const BadgeBatch::Pass pass{&view, &style, false, &fonts, &icons, &tree, &placed, &sink};
  // Far enough apart for two numbers; row 5 is the round shield's row.
  std::vector<BadgeText> badges{shield("A8", 1000, 2), shield("M6007", 5000, 5)};
  std::vector<BadgeText*> candidates{&badges[0], &badges[1]};
  BadgeBatch batch;
  batch.placeNew(pass, true, candidates);

  // One entry and one anchor per badge, in candidate order.
  ASSERT_EQ(popups.popupEntries.size(), 2u);
  ASSERT_EQ(popups.popupAnchors.size(), 2u);
  EXPECT_TRUE(icons.empty());
  EXPECT_TRUE(batch.current().empty());
  for (std::size_t i = 0; i < 2; ++i) {
    const PopupEntry& entry = popups.popupEntries[i];
    const BadgeText& badge = badges[i];
    EXPECT_EQ(entry.name, std::string(badge.text.data()));
    EXPECT_EQ(entry.styleKey, kShieldTexture);
    EXPECT_EQ(entry.code, kLayer);
    EXPECT_EQ(entry.fontIndex, kFont);
    EXPECT_FLOAT_EQ(entry.uMin, 0.5f);
    EXPECT_FLOAT_EQ(entry.uMax, 1.0f);
    EXPECT_FLOAT_EQ(entry.vMin, badge.texTop);
    EXPECT_FLOAT_EQ(entry.vMax, badge.texBottom);
    // Green alone tells the two colours apart: 0.2 for the text and 0.8 for the halo.
    EXPECT_FLOAT_EQ(entry.textColor.g, 0.2f);
    EXPECT_FLOAT_EQ(entry.haloColor.g, 0.8f);
    // The anchor is the Mercator point the badge was placed at, y not turned.
    EXPECT_FLOAT_EQ(popups.popupAnchors[i].x, static_cast<float>(badge.placedPoints.at(0).x));
    EXPECT_FLOAT_EQ(popups.popupAnchors[i].y, static_cast<float>(kCentre));
  }
  // The round shield's entry keeps the texture row that the label pass pads as a round badge.
  EXPECT_FLOAT_EQ(popups.popupEntries[1].vMin, 0.625f);
}

}  // namespace
