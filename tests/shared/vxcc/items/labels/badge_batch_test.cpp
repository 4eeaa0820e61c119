// Road-number badges kept from frame to frame: their spacing, fading, numbers, plates and the
// badges that bad data leaves without a place. Measured with DejaVu, without a GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/BadgeBatch.h"
#include "shared/vxcc/items/labels/BadgePopupSink.h"
#include "shared/vxcc/items/labels/IconBatch.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"

namespace {

constexpr int32_t kFont = 3;
constexpr int32_t kShieldTexture = 7;
constexpr int16_t kLayer = 40;
// The visible area is 64 grid cells of 100 units on each side.
constexpr int32_t kCell = 100;
// 3200 is 32 cells of 100 units, the middle of the 64-cell visible area.
constexpr int32_t kCentre = 3200;
// Factor from degrees to radians, used to turn the camera tilt into an angle for cos and sin.
constexpr float kDegrees = 0.017453292f;

// Builds a badge at (x, y) whose path is one segment one unit long to the right, with black text
// on a white halo; at most 7 bytes of the number are copied.
BadgeText roadBadge(const char* number, int32_t x, int32_t y, int16_t layer = kLayer) {
  BadgeText badge;
  std::strncpy(badge.text.data(), number, 7);
  badge.pathOrigin = {x, y};
  badge.pathPoints = {{0, 0}, {1, 0}};
  badge.pathDistances = {0, 1};
  badge.layerCode = layer;
  badge.textColour = GLColor{0.0f, 0.0f, 0.0f, 1.0f};
  badge.haloColour = GLColor{1.0f, 1.0f, 1.0f, 1.0f};
  badge.texLeft = 0.0f;
  badge.texRight = 0.5f;
  badge.texTop = 0.0f;
  badge.texBottom = 0.25f;
  return badge;
}

// Records each anchor and badge copy in call order, so the popup test can check what would have
// been drawn.
class RecordingSink : public BadgePopupSink {
 public:
  void addPopupBadge(vec2<float> anchor, const BadgeText& badge) override {
    anchors.push_back(anchor);
    entries.push_back(badge);
  }
  std::vector<vec2<float>> anchors;
  std::vector<BadgeText> entries;
};

// One frame's run state.
struct Frame {
  // A fresh Frame per frame starts with an empty tree, placed list and icon batches.
  LabelRTree tree;
  std::vector<PlacedBadge> placed;
  IconBatchMap icons;
};

class BadgeBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZoomScaleTable::fill();
    fonts[kFont] = std::make_unique<TextureFont>(
        std::vector<std::string>{bundleFont("DejaVuSans.ttf")}, true, 1.0f, kFont, 16.0f, 1);
    style.text.badge.font.id = kFont;
    style.text.badge.font3D.id = kFont;
    auto shield = std::make_shared<StyleBadge>();
    shield->id = kShieldTexture;
    style.text.badge.reference = shield;
    view.centerX = kCentre;
    view.centerY = kCentre;
    view.scale = 1.0f;
    view.density = 1.0f;
    view.viewportWidth = 512;
    view.viewportHeight = 512;
    view.zoom = 17.0f;
    view.visibleAreas[0] = MercatorBox{0, 0, 64 * kCell - 1, 64 * kCell - 1};
    layers.set(kLayer);
  }

  // The Pass holds pointers into the fixture and into the given frame, so that frame must live as
  // long as the call that uses it.
  BadgeBatch::Pass passFor(Frame& frame) {
    return {&view, &style, view3D, &fonts, &frame.icons, &frame.tree, &frame.placed, popup};
  }

  // New badges placed by a frame of their own, added to what the batch shows.
  Frame& addNew(std::vector<BadgeText>& badges, bool initial = true) {
    // Replacing frame destroys the previous one, so a reference returned by an earlier addNew or
    // nextFrame dangles after the next call.
    frame = std::make_unique<Frame>();
    std::vector<BadgeText*> candidates;
    for (BadgeText& badge : badges) {
      candidates.push_back(&badge);
    }
    batch.placeNew(passFor(*frame), initial, candidates);
    return *frame;
  }

  // The next frame: the badges shown are placed again.
  Frame& nextFrame(bool fading = true) {
    frame = std::make_unique<Frame>();
    // clear(false) followed by replaceKept rebuilds the batch from the badges it keeps, while the
    // clear(true) calls in the loops start each case with no badges at all.
    batch.clear(false);
    batch.replaceKept(passFor(*frame), layers, fading);
    return *frame;
  }

  TextureFont& font() { return *fonts[kFont]; }

  BadgeBatch::FontMap fonts;
  VXStyle style;
  VXViewState view;
  BadgeBatch::LayerSet layers;
  bool view3D = false;
  BadgePopupSink* popup = nullptr;
  std::unique_ptr<Frame> frame;
  BadgeBatch batch;
};

TEST_F(BadgeBatchTest, SpacingDependsOnWhetherTheNumbersShareTheirFirstFourBytes) {
  struct Case {
    const char* second;
    int32_t cells;
    bool free;
  };
  // The second badge is c.cells grid cells right of the first. Its alpha after one frame shows the
  // outcome: 0.8 means hidden and fading, 1.0 means kept. Numbers sharing their first four bytes
  // (A8 and A8, M6007 and M6001) need 20 cells, so 19 hides. Numbers that differ there (A80 and
  // A8) need only 15.
  const Case cases[] = {
      {"A8", 19, false}, {"A8", 20, true},     {"A80", 14, false},
      {"A80", 15, true}, {"M6007", 14, false}, {"M6001", 19, false},  // same first four
  };
  for (const Case& c : cases) {
    batch.clear(true);
    // For the M600 cases the first badge shares that prefix; for all others it is A8.
    const char* first = std::strncmp(c.second, "M600", 4) == 0 ? "M6007" : "A8";
    std::vector<BadgeText> one{roadBadge(first, 1000, kCentre)};
    std::vector<BadgeText> two{roadBadge(c.second, 1000 + c.cells * kCell, kCentre)};
    // Each addNew uses its own frame and tree, so both badges are placed, and the spacing is
    // enforced only when nextFrame places them together.
    addNew(one);
    addNew(two);
    ASSERT_EQ(batch.current().size(), 2u);
    nextFrame();
    ASSERT_EQ(batch.current().size(), 2u) << c.second;
    EXPECT_FLOAT_EQ(batch.current()[0].textColour.a, 1.0f);
    EXPECT_FLOAT_EQ(batch.current()[1].textColour.a, c.free ? 1.0f : 0.8f)
        << c.second << " at " << c.cells;
  }
}

TEST_F(BadgeBatchTest, HiddenBadgeFadesOverFourFramesAndIsDroppedInTheFifth) {
  enum class Cause { Covered, LayerLeft, LayerOutsideTheSet };
  for (Cause cause : {Cause::Covered, Cause::LayerLeft, Cause::LayerOutsideTheSet}) {
    batch.clear(true);
    layers.set(kLayer);
    std::vector<BadgeText> badges{roadBadge("A8", kCentre, kCentre)};
    if (cause == Cause::LayerOutsideTheSet) {
      // 600 is not in layers, which holds only kLayer.
      badges[0].layerCode = 600;
    }
    addNew(badges);
    if (cause == Cause::LayerLeft) {
      layers.reset(kLayer);
    }
    // Alpha per frame; 0 is the frame that drops it.
    const float expected[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
    for (float alpha : expected) {
      frame = std::make_unique<Frame>();
      if (cause == Cause::Covered) {
        LabelBox cover;
        // In the Covered case this box is put in each frame's tree before the kept badges are
        // placed again.
        rotatedRectBounds(cover, 0.0f, 0.0f, 10.0f, 10.0f, 0.0f, 1.0f);
        LabelRTree::insert(&frame->tree, cover);
      }
      batch.clear(false);
      batch.replaceKept(passFor(*frame), layers, true);
      if (alpha == 0.0f) {
        EXPECT_TRUE(batch.current().empty()) << static_cast<int>(cause);
        break;
      }
      ASSERT_EQ(batch.current().size(), 1u) << static_cast<int>(cause) << " " << alpha;
      EXPECT_NEAR(batch.current()[0].textColour.a, alpha, 1e-5);
      EXPECT_TRUE(batch.changed());
      const IconBatch* plates = frame->icons.find(kShieldTexture);
      ASSERT_NE(plates, nullptr);
      // The fourth colour byte of the plate vertices follows the text alpha, truncated: 0.6 × 255
      // gives 153.
      EXPECT_EQ(plates->vertices.colours[3],
                static_cast<uint8_t>(batch.current()[0].textColour.a * 255.0f));
    }
  }
}

TEST_F(BadgeBatchTest, WithoutFadingAHiddenBadgeGoesAtOnce) {
  std::vector<BadgeText> badges{roadBadge("A8", kCentre, kCentre)};
  addNew(badges);
  layers.reset(kLayer);
  // Without fading, a badge whose layer left the set goes in the same frame, leaves no plate and
  // does not mark the batch as changed.
  Frame& next = nextFrame(false);
  EXPECT_TRUE(batch.current().empty());
  EXPECT_TRUE(next.icons.empty());
  EXPECT_FALSE(batch.changed());
}

TEST_F(BadgeBatchTest, FirstBadgesGetTheirNumbersAtOnceLaterOnesAFrameLater) {
  view.scale = 0.05f;  // both badges on screen, 15 grid cells apart
  std::vector<BadgeText> first{roadBadge("A8", kCentre, kCentre)};
  addNew(first, true);
  // Two characters at six vertices each: an initial badge gets its glyphs in the same call.
  EXPECT_EQ(font().mapBatch.vertexCount(), 2u * 6u);
  ASSERT_EQ(batch.current().size(), 1u);

  font().clearBatch(TextureFont::kMapBatch);
  std::vector<BadgeText> later{roadBadge("M6007", kCentre + 15 * kCell, kCentre)};
  // A later badge gets its plate now but its glyphs only in the next frame.
  const Frame& added = addNew(later, false);
  EXPECT_EQ(font().mapBatch.vertexCount(), 0u);
  EXPECT_NE(added.icons.find(kShieldTexture), nullptr);  // its plate shows already
  ASSERT_EQ(batch.current().size(), 2u);

  nextFrame();
  EXPECT_EQ(batch.current().size(), 2u);
  // (2 + 5) × 6: the two characters of A8 and the five of M6007, all drawn by the frame that
  // places both again.
  EXPECT_EQ(font().mapBatch.vertexCount(), (2u + 5u) * 6u);
}

// Height and depth of the plate quad: top-left is vertex 0, bottom-left vertex 2.
struct PlateShape {
  float left, height, topZ;
};
// Positions are three floats per vertex, so p[7] is vertex 2's y. Height is top y minus bottom y,
// and topZ is vertex 0's z.
PlateShape plateShape(const IconBatch& plates) {
  const std::vector<float>& p = plates.vertices.positions;
  return {p[0], p[1] - p[7], p[2]};
}

TEST_F(BadgeBatchTest, NewPlatesAreTallerAndReplacedPlatesStandAtTheTilt) {
  struct Case {
    bool view3D;
    float density;
  };
  for (const Case& c : {Case{false, 1.0f}, Case{true, 2.0f}, Case{true, 1.0f}}) {
    batch.clear(true);
    view3D = c.view3D;
    view.density = c.density;
    std::vector<BadgeText> badges{roadBadge("A8", kCentre, kCentre)};
    const Frame& placed = addNew(badges);
    ASSERT_EQ(batch.current().size(), 1u);
    const BadgeText::ShieldSize size = batch.current()[0].shieldSize(view);
    const float tilt = view.currentCamera().tilt * kDegrees;
    const float standing = c.view3D ? std::cos(tilt) : 1.0f;
    const PlateShape first = plateShape(*placed.icons.find(kShieldTexture));
    EXPECT_NEAR(first.height, size.height * 1.25f * standing, 1e-3) << c.view3D;
    EXPECT_NEAR(first.left, -size.width / 2.0f, 1e-3) << c.view3D;

    const Frame& next = nextFrame();
    const PlateShape kept = plateShape(*next.icons.find(kShieldTexture));
    // New plates are 1.25 × the shield height. Kept plates are 1.3 × in 3D and 1 × when flat, and
    // in 3D every height is scaled by cos(tilt).
    const float height = c.view3D ? size.height * 1.3f : size.height;
    EXPECT_NEAR(kept.height, height * standing, 1e-3) << c.view3D << " " << c.density;
    // The tilt stays the camera's whatever the density; the move right stays with density 2.
    EXPECT_NEAR(kept.topZ, c.view3D ? height / 2.0f * std::sin(tilt) : 0.0f, 1e-3);
    // At density 2 a kept plate moves right by width / 40, for example 1 unit for a 40-unit
    // shield.
    const float nudge = c.density > 1.0f ? size.width / 40.0f : 0.0f;
    EXPECT_NEAR(kept.left, -size.width / 2.0f + nudge, 1e-3);
  }
}

TEST_F(BadgeBatchTest, PopupModeHandsBadgesToThePopupObjectInsteadOfDrawing) {
  RecordingSink sink;
  popup = &sink;
  std::vector<BadgeText> badges{roadBadge("A8", kCentre + 5, kCentre - 7)};
  Frame& placed = addNew(badges);
  EXPECT_TRUE(placed.icons.empty());
  EXPECT_EQ(font().mapBatch.vertexCount(), 0u);
  EXPECT_TRUE(batch.current().empty());
  ASSERT_EQ(sink.anchors.size(), 1u);
  // The sink gets the badge's own Mercator position, 3205, 3193, and nothing is drawn or kept.
  EXPECT_EQ(sink.anchors[0].x, kCentre + 5.0f);
  EXPECT_EQ(sink.anchors[0].y, kCentre - 7.0f);
  EXPECT_STREQ(sink.entries[0].text.data(), "A8");
}

TEST_F(BadgeBatchTest, BadInputPlacesNothingAndNeverReadsOutside) {
  // An empty number, and a badge without a road piece: no place and no plate.
  std::vector<BadgeText> badges{roadBadge("", kCentre, kCentre),
                                roadBadge("A8", kCentre + 30 * kCell, kCentre)};
  // The second badge has no path points, so it cannot be placed.
  badges[1].pathPoints.clear();
  const Frame& placed = addNew(badges);
  EXPECT_TRUE(batch.current().empty());
  EXPECT_TRUE(placed.icons.empty());

  // A kept badge whose index lies outside its places is dropped.
  Frame next;
  // With one placed point only index 0 is valid, so 1 and -1 both fail.
  for (int16_t index : {int16_t{1}, int16_t{-1}}) {
    BadgeText badge = roadBadge("A8", kCentre, kCentre);
    badge.placedPoints = {{kCentre, kCentre}};
    badge.pointIndex = index;
    EXPECT_FALSE(batch.placeOne(passFor(next), badge, true, true)) << index;
  }
  EXPECT_TRUE(next.icons.empty());

  // Without the layer's font nothing is placed and the kept badges go.
  std::vector<BadgeText> shown{roadBadge("A8", kCentre, kCentre)};
  addNew(shown);
  ASSERT_EQ(batch.current().size(), 1u);
  // With the font gone, nextFrame drops the kept badge and addNew places nothing.
  fonts.erase(kFont);
  nextFrame();
  EXPECT_TRUE(batch.current().empty());
  addNew(shown);
  EXPECT_TRUE(batch.current().empty());
  // No lookup added an entry back, so the batch must look fonts up without inserting.
  EXPECT_TRUE(fonts.empty());  // no lookup inserted an entry
}

}  // namespace
