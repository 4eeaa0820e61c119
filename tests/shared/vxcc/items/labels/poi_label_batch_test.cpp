// Place and POI names beside their icons: the line break, the font, the icon value, the
// collision rules of the two passes and the labels that leave the screen. Measured with
// DejaVu, without a GL context: the glyph batches fill on the CPU.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/PoiLabelBatch.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"

namespace {

// Font ids registered in SetUp; kCapitalFont is also listed among the style's capital font ids.
constexpr int32_t kFont = 1;
constexpr int32_t kCapitalFont = 12;
// Category codes used as they stand; kShop also indexes the icon-value tables sized
// kCategoryCodes.
constexpr int32_t kTown = 69;
constexpr int32_t kShop = 100;
// Mercator x and y of both the view centre and every label's default anchor, so an unmoved label
// sits at the viewport centre.
constexpr double kCentre = 100000.0;

// Each call loads its own font object from the bundled DejaVu Sans file, tagged with the given id,
// so both registered ids measure with the same face.
std::unique_ptr<TextureFont> sans(int32_t id) {
  return std::make_unique<TextureFont>(std::vector<std::string>{bundleFont("DejaVuSans.ttf")}, true,
                                       1.0f, id, 20.0f, 1);
}

// A 512 × 512 viewport at scale 1 and density 1 centred on kCentre; at scale 1 the icon test reads
// box sizes directly in Mercator units.
VXViewState screen() {
  VXViewState view;
  view.centerX = kCentre;
  view.centerY = kCentre;
  view.scale = 1.0f;
  view.density = 1.0f;
  view.viewportWidth = 512;
  view.viewportHeight = 512;
  view.zoom = 17.0f;
  return view;
}

// Builds a label anchored at the view centre in font kFont; code, icon flag and kind vary per
// test, and everything else is fixed.
MapLabel placeLabel(const std::string& name, int32_t code, bool icon, int32_t kind = 0) {
  return MapLabel(name, kCentre, kCentre, 0, 0, code, GLColor{0, 0, 0, 1}, GLColor{1, 1, 1, 1},
                  kFont, 0.0f, 0.0f, icon, kind);
}

// A small box of no owner at (x, y) relative to the view centre, in the tree.
void blockAt(LabelRTree& tree, float x, float y, uint32_t ownerA = 0, uint32_t ownerB = 0) {
  LabelBox box;
  box.ownerA = ownerA;
  box.ownerB = ownerB;
  rotatedRectBounds(box, x, y, 4.0f, 4.0f, 0.0f, 1.0f);
  LabelRTree::insert(&tree, box);
}

// Wires one Run to fixture-owned style, view, tree and fonts, and to the kept list and anchor set
// that build fills. The members are constructed before SetUp runs, so the pointers stored in run
// stay valid for the whole test.
class PoiLabelBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts[kFont] = sans(kFont);
    fonts[kCapitalFont] = sans(kCapitalFont);
    // Of these ids only kCapitalFont has a loaded font.
    style.city.capitalFontIds = {11, kCapitalFont, 13, 14};
    run.style = &style;
    run.detailLevel = 1;
    run.camera = &view;
    run.tree = &tree;
    run.fonts = &fonts;
    run.kept = &kept;
    run.placedAnchors = &placed;
  }

  // Returns build's result, which is 1 once fonts exist, even when every label is rejected, and 0
  // with an empty font map.
  int layOut(std::vector<MapLabel*> labels) { return batch.build(labels, run); }
  int layOut(MapLabel& label) { return layOut(std::vector<MapLabel*>{&label}); }

  PoiLabelBatch::FontMap fonts;
  StyleContent style;
  VXViewState view = screen();
  LabelRTree tree;
  std::vector<MapLabel> kept;
  PoiLabelBatch::AnchorSet placed;
  PoiLabelBatch::Run run;
  PoiLabelBatch batch;
};

TEST_F(PoiLabelBatchTest, LongNamesBreakAtParenthesisBlankOrDash) {
  struct Case {
    std::string name;
    int32_t split;
  };
  // 395 bytes of 'a'; adding the six bytes of " Monte" makes exactly kLongestSplitName bytes, 401
  // per the case comments, and "!" goes one byte past the limit.
  const std::string longest(PoiLabelBatch::kLongestSplitName - 6, 'a');
  const Case cases[] = {
      {"Rue Bac", 0},                  // 7 bytes stay on one line
      {"Port Hercule Monaco", 13},     // first blank from byte 6 ends line 1
      {"Musee (Oceanographique)", 6},  // line 2 begins with the parenthesis
      {"(A) Rue du Port", 8},          // a leading parenthesis is ignored
      {"Saint-Jean-Cap", 6},           // no blank: the dash ends line 1
      {"Monacoville", 0},              // nowhere to break
      {longest + " Monte", 396},       // 401 bytes still break
      {longest + " Monte!", 0},        // 402 bytes do not
  };
  for (const Case& c : cases) {
    MapLabel label = placeLabel(c.name, kShop, false);
    // Emptied for each case so that boxes of the previous label cannot block this one.
    tree.clear(&tree);
    ASSERT_EQ(layOut(label), 1);
    EXPECT_EQ(label.splitOffset, c.split) << c.name;
    // A second line box exists exactly when a split was made.
    EXPECT_EQ(label.line2Box.valid(), c.split != 0) << c.name;
    EXPECT_EQ(label.measuredFontId, kFont) << c.name;
  }
}

TEST_F(PoiLabelBatchTest, ShortNameKeepsTheBreakItCarries) {
  MapLabel label = placeLabel("Rue Bac", kShop, false);
  // Offset 4 is the byte after the blank in "Rue Bac"; build keeps a carried break even though
  // this name would otherwise stay on one line.
  label.splitOffset = 4;
  ASSERT_EQ(layOut(label), 1);
  EXPECT_EQ(label.splitOffset, 4);
  EXPECT_TRUE(label.line2Box.valid());
  ASSERT_EQ(kept.size(), 1u);
}

TEST_F(PoiLabelBatchTest, CapitalsAndCitiesAboveAMillionTakeTheCapitalFont) {
  struct Case {
    int32_t code;
    uint32_t population;
    int32_t placeKind;
    int32_t font;
  };
  // Population must exceed 1000000, since exactly a million keeps kFont. Place kinds 2 and 4 take
  // the capital font even at population 10 while kind 3 does not, and code 197 keeps kFont
  // whatever its kind or population.
  const Case cases[] = {
      {kTown, 1000000, 0, kFont},      {kTown, 1000001, 0, kCapitalFont},
      {211, 1000001, 0, kCapitalFont}, {kTown, 10, 2, kCapitalFont},
      {kTown, 10, 4, kCapitalFont},    {kTown, 10, 3, kFont},
      {197, 5000000, 2, kFont},  // not a town or village
  };
  // kTown is not a clustered-pass code, so these labels are laid out in the stable pass.
  run.mode = MapLabel::kStablePass;
  for (const Case& c : cases) {
    MapLabel label = placeLabel("Monaco", c.code, false);
    label.population = c.population;
    label.placeKind = c.placeKind;
    tree.clear(&tree);
    ASSERT_EQ(layOut(label), 1);
    EXPECT_EQ(label.measuredFontId, c.font) << c.code << " " << c.population << " " << c.placeKind;
  }
}

TEST_F(PoiLabelBatchTest, StandaloneNextToACustomPlaceGetsALargerIcon) {
  // Only kShop has a nonzero icon value.
  std::vector<int32_t> iconValues(PoiLabelBatch::kCategoryCodes, 0);
  iconValues[kShop] = 16;
  run.iconValues = iconValues;
  // A nameless icon's box is as wide as the icon value, in Mercator units at scale 1.
  struct Case {
    int32_t kind;
    double distance;
    int64_t iconSide;
  };
  // A kind-2 label whose custom place lies 1 unit away gets a 24-unit icon instead of 16; at 1.5
  // units, or with kind 0, it keeps 16.
  const Case cases[] = {{2, 1.0, 24}, {2, 1.5, 16}, {0, 0.0, 16}};
  for (const Case& c : cases) {
    const std::vector<vec2<double>> customPlaces{{kCentre + c.distance, kCentre}};
    run.customPlaces = &customPlaces;
    MapLabel label = placeLabel("", kShop, true, c.kind);
    tree.clear(&tree);
    ASSERT_EQ(layOut(label), 1);
    // The box width is compared with side + 1, allowing a difference of 1.
    EXPECT_NEAR(static_cast<double>(label.iconBox.bounds.width()), c.iconSide + 1, 1.0)
        << c.kind << " at " << c.distance;
  }
}

TEST_F(PoiLabelBatchTest, TextBoxCollisionsFollowPassViewAndOwner) {
  struct Case {
    int mode;
    bool view3D;
    bool ownBlocker;
    bool placed;
  };
  // A stable-pass 3D view exempts the text box. A blocker carrying the label's own owner ids lets
  // it through in the stable 2D and clustered 3D cases, while the clustered pass gains nothing
  // from 3D alone.
  const Case cases[] = {
      {MapLabel::kStablePass, false, false, false},
      {MapLabel::kStablePass, true, false, true},  // in 3D only the icon must be free
      {MapLabel::kStablePass, false, true, true},  // the label's own box never blocks it
      {MapLabel::kClusteredPass, false, false, false},
      {MapLabel::kClusteredPass, true, false, false},
      {MapLabel::kClusteredPass, true, true, true},
  };
  for (const Case& c : cases) {
    run.mode = c.mode;
    run.view3D = c.view3D;
    // Each pass lays out only its own codes, so the stable pass needs kTown and the clustered pass
    // needs kShop.
    const int32_t code = c.mode == MapLabel::kStablePass ? kTown : kShop;
    // A dry run in an empty tree finds where the text goes.
    MapLabel probe = placeLabel("Grand Casino de Monte Carlo", code, true);
    tree.clear(&tree);
    layOut(probe);
    const IntBox text = probe.textBox.bounds;
    ASSERT_TRUE(text.valid());
    tree.clear(&tree);
    // The probe's layout left boxes in the tree and a copy in kept, which would otherwise block
    // the label or be counted again.
    kept.clear();
    // Blocks the far end of the text, well away from the icon at the anchor.
    const uint32_t owner = c.ownBlocker ? static_cast<uint32_t>(kCentre) : 0;
    blockAt(tree, static_cast<float>(text.maximum.x - 3), (text.minimum.y + text.maximum.y) / 2.0f,
            owner, owner);
    MapLabel label = placeLabel("Grand Casino de Monte Carlo", code, true);
    // A nonzero start shows whether build overwrote the offset: placed labels get
    // kPlacedPriorityOffset and rejected 2D labels get 0.
    label.priorityOffset = 5;
    ASSERT_EQ(layOut(label), 1);
    EXPECT_EQ(kept.size(), c.placed ? 1u : 0u)
        << "mode " << c.mode << " 3D " << c.view3D << " own " << c.ownBlocker;
    if (c.placed) {
      EXPECT_EQ(label.priorityOffset, PoiLabelBatch::kPlacedPriorityOffset);
      EXPECT_EQ(label.placedWithIcon, c.mode == MapLabel::kStablePass);
    } else if (!c.view3D) {
      EXPECT_EQ(label.priorityOffset, 0);
    }
  }
}

TEST_F(PoiLabelBatchTest, StablePassRejectsABlockedIconWhateverItsOwner) {
  // Every code gets a 16-unit icon, which covers the 4 × 4 blocker at the anchor.
  std::vector<int32_t> iconValues(PoiLabelBatch::kCategoryCodes, 16);
  run.iconValues = iconValues;
  run.mode = MapLabel::kStablePass;
  // In 3D the stable pass ignores the text box, so only the icon's collision decides, and the
  // label's own owner ids do not save it.
  run.view3D = true;
  const uint32_t own = static_cast<uint32_t>(kCentre);
  blockAt(tree, 0.0f, 0.0f, own, own);
  MapLabel label = placeLabel("Monaco", kTown, true);
  ASSERT_EQ(layOut(label), 1);
  EXPECT_TRUE(kept.empty());
  EXPECT_FALSE(label.placedWithIcon);
}

TEST_F(PoiLabelBatchTest, OffScreenLabelReservesItsBoxesButIsNeitherDrawnNorReturned) {
  MapLabel far = placeLabel("Fontvieille", kShop, true);
  // 5000 units east of a 512-unit-wide view at scale 1, far off screen.
  far.anchorX = kCentre + 5000.0;
  MapLabel near = placeLabel("Larvotto", kShop, true);
  ASSERT_EQ(layOut({&far, &near}), 1);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "Larvotto");
  // Only the near label's anchor key is recorded, yet the tree holds both of the far label's
  // boxes.
  EXPECT_EQ(placed.count(PoiLabelBatch::anchorKey(kCentre, kCentre)), 1u);
  EXPECT_EQ(placed.size(), 1u);
  EXPECT_TRUE(LabelRTree::overlaps(&tree, far.textBox));
  EXPECT_TRUE(LabelRTree::overlaps(&tree, far.iconBox));

  // Empties the glyph batch so that each vertex count below reflects a single build.
  fonts[kFont]->clearBatch(TextureFont::kMapBatch);
  tree.clear(&tree);
  kept.clear();
  ASSERT_EQ(layOut(far), 1);
  EXPECT_EQ(fonts[kFont]->mapBatch.vertexCount(), 0u);
  ASSERT_EQ(layOut(near), 1);
  EXPECT_GT(fonts[kFont]->mapBatch.vertexCount(), 0u);
}

TEST_F(PoiLabelBatchTest, IconPassLabelsReserveATurningBoxAndOwnIconLabelsNothing) {
  tree.clear(&tree);
  blockAt(tree, 0.0f, 0.0f);
  MapLabel iconLabel = placeLabel("Monaco", kShop, true, 1);
  // The label carries a first-line box 40 units wide, x 0 to 39 and y −4 to 14, and a measured
  // font id.
  iconLabel.line1Box = IntBox(0, -4, 39, 14);
  iconLabel.measuredFontId = kFont;
  MapLabel ownIcon = placeLabel("Monaco", kShop, true, 4);
  // 200 units east, clear of the blocker and of the first label's box.
  ownIcon.anchorX += 200.0;
  ASSERT_EQ(layOut({&iconLabel, &ownIcon}), 1);
  EXPECT_EQ(kept.size(), 2u);  // neither is tested against the tree
  // The icon-pass label reserved 40 × 39 units around its anchor; the other label nothing.
  LabelBox probe;
  // A 1 × 1 probe 18 units right of the anchor, inside the reserved box.
  rotatedRectBounds(probe, 18.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_TRUE(LabelRTree::overlaps(&tree, probe));
  EXPECT_FALSE(LabelRTree::overlapsOtherOwner(&tree, ownIcon.textBox));
}

TEST_F(PoiLabelBatchTest, PassFilterCodesAndMissingFontsPassLabelsOver) {
  std::vector<int32_t> iconValues(PoiLabelBatch::kCategoryCodes, 4);
  run.iconValues = iconValues;
  MapLabel stable = placeLabel("Monaco", kTown, false);  // not a clustered-pass code
  MapLabel noFont = placeLabel("Monaco", kShop, false);
  noFont.fontId = 99;
  MapLabel negative = placeLabel("Monaco", -1, false);
  MapLabel tooHigh = placeLabel("Monaco", 1024, false);
  MapLabel wide = placeLabel("Monaco", 65535, false);
  // build still returns 1 because the font map is not empty, even though every label is passed
  // over by code, pass or font.
  ASSERT_EQ(layOut({&stable, &noFont, &negative, &tooHigh, &wide}), 1);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(tree.entryCount(), 0);
  EXPECT_EQ(fonts.size(), 2u);  // no lookup inserted an entry
  EXPECT_FALSE(stable.line1Box.valid());

  PoiLabelBatch::FontMap none;
  // With no font at all, build returns 0 and measures nothing.
  run.fonts = &none;
  MapLabel label = placeLabel("Monaco", kShop, false);
  EXPECT_EQ(layOut(label), 0);
  EXPECT_FALSE(label.line1Box.valid());
}

TEST_F(PoiLabelBatchTest, HostileAnchorsAndNamesNeitherCrashNorDraw) {
  const std::string invalid = "\xff\xfe Monaco \xc3";
  MapLabel nanAnchor = placeLabel("Monaco", kShop, true);
  nanAnchor.anchorX = std::numeric_limits<double>::quiet_NaN();
  MapLabel huge = placeLabel("Monaco", kShop, true);
  // 2^31, one past the largest int32 value.
  huge.anchorY = 2147483648.0;
  MapLabel empty = placeLabel("", kShop, false);
  MapLabel broken = placeLabel(invalid, kShop, false);
  MapLabel longName = placeLabel(std::string(1023, 'x'), kShop, false);
  // Both labels named "Monaco" carry the bad anchors, so neither may be kept; the 1023-byte name
  // is past kLongestSplitName and has no break character anyway.
  ASSERT_EQ(layOut({&nanAnchor, &huge, &empty, &broken, &longName}), 1);
  for (const MapLabel& label : kept) {
    EXPECT_NE(label.name, "Monaco");
  }
  EXPECT_EQ(longName.splitOffset, 0);
}

}  // namespace
