/*
 * Exercises TextLabel, the placer and RoadLabels in both object modes. The cases cover measuring
 * and cap-height caching, projecting Mercator anchors to pixels from the viewport centre, fitting
 * the view, thinning by speed and repeats, sliding around obstacles, plate, badge and marker
 * quads, route obstacles, and remembering labels between frames. Each test adds candidates, mostly
 * built by the fixture's candidate helper, calls placeCandidates, and reads rememberedLabels,
 * obstacles or the quad batches. Across frames the order is placeCandidates, clearFrame, then
 * reviveRememberedLabels, and only the pop-up object answers that with candidates. Cases that need
 * clean state build their own RoadLabels with their own mutex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/items/labels/LabelCapHeights.h"
#include "shared/vxcc/items/labels/TerrainHeightSource.h"
#include "tests/shared/vxcc/items/labels/RoadLabelsFixture.h"

// Label candidates, their projection and their placement by the pop-up and label objects.
namespace {

const GLColor kBlack = GLColor::fromBytes(0, 0, 0, 255);
const GLColor kWhite = GLColor::fromBytes(255, 255, 255, 255);

using TextLabelTest = RoadLabelsFixture;
using LabelPlacerTest = RoadLabelsFixture;
using RoadLabelsTest = RoadLabelsFixture;

// The extent of every vertex of a batch.
ScreenBox batchExtent(const QuadBatch& batch) {
  ScreenBox box;
  for (std::size_t i = 0; i + 2 < batch.positions.size(); i += 3) {
    box.add(vec2<float>(batch.positions[i], batch.positions[i + 1]));
  }
  return box;
}

// Reports the same height everywhere, so every revived anchor is raised by the same amount.
class FixedTerrain : public TerrainHeightSource {
 public:
  explicit FixedTerrain(float metres) : metres_(metres) {}
  float heightAt(int32_t, int32_t) const override { return metres_; }

 private:
  float metres_;
};

TEST_F(TextLabelTest, MeasuresWithItsFontAndFillsTheCapHeightOnFirstUse) {
  const TextLabel label({}, 20, 0, kFontId, "Rue Grimaldi", font, kBlack, kWhite,
                        TextLabel::kPlaceName, 7, 2);
  EXPECT_EQ(label.name, "Rue Grimaldi");
  EXPECT_EQ(label.text, "Rue Grimaldi");
  EXPECT_FLOAT_EQ(label.width, font->measureWidth("Rue Grimaldi"));
  EXPECT_GT(label.width, 50.0f);
  // Cap height is the inclusive pixel height of the glyph box of "T", max y − min y + 1.
  const int32_t capHeight = LabelCapHeights::measure(*font);
  const IntBox t = font->measureText("T", 0.0f);
  EXPECT_EQ(capHeight, t.maximum.y - t.minimum.y + 1);
  EXPECT_EQ(label.capHeight(), capHeight);
  // Constructing the label stored the measured value in the engine's table slot for its font
  // index.
  EXPECT_EQ(VXEngineState::instance().labelCapHeights[kFontId], static_cast<uint32_t>(capHeight));
  EXPECT_EQ(label.shift, 0);
  EXPECT_EQ(label.uMax, 1.0f);
  EXPECT_FALSE(label.abbreviated);
  EXPECT_FALSE(label.shownBefore);

  // A filled entry is not measured again.
  setCapHeight(99);
  const TextLabel again({}, 20, 0, kFontId, "T", font, kBlack, kWhite, 1, 7, 0);
  EXPECT_EQ(again.capHeight(), 99);
}

TEST_F(TextLabelTest, MissingFontsAndIndicesOutsideTheTable) {
  // No font: width 0 and no cap-height entry.
  const TextLabel fontless({}, 20, 0, 9, "Rue Grimaldi", nullptr, kBlack, kWhite, 1, 7, 0);
  EXPECT_EQ(fontless.width, 0.0f);
  EXPECT_EQ(fontless.capHeight(), 0);
  // Past the table's 100 slots, or negative: measured for the label, the table untouched.
  for (const int32_t index : {100, 150, -1, std::numeric_limits<int32_t>::max()}) {
    const TextLabel outside({}, 20, 0, index, "Rue", font, kBlack, kWhite, 1, 7, 0);
    EXPECT_EQ(outside.capHeight(), LabelCapHeights::measure(*font)) << index;
    EXPECT_EQ(LabelCapHeights::lookup(index), 0) << index;
  }
  const auto& table = VXEngineState::instance().labelCapHeights;
  // The whole table is still zero, so neither the fontless label nor the out-of-range ones wrote
  // to it.
  EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint32_t v) { return v == 0; }));
}

TEST_F(LabelPlacerTest, ProjectsAnchorsToPixelsFromTheViewportCentre) {
  setView(400, 480, 2.0f);
  view.centerX = 1000.0;
  view.centerY = 2000.0;
  popup.placer().beginPass(view, overlayProjection(), false);
  TextLabel label = candidate(1, "A", 0, 0);
  // The anchor carries the negated Mercator y.
  popup.placer().projectLabel(view, 1030.0, -2040.0, label, 0.0f, true);
  // 30 and 40 Mercator units from the centre come out as 60 and 80 pixels with the factor 2 given
  // to setView.
  EXPECT_EQ(label.screenX, 60);
  EXPECT_EQ(label.screenY, 80);
  EXPECT_EQ(label.anchorX, 1030.0);
  EXPECT_EQ(label.anchorY, -2040.0);

  // Outside the frustum (here beyond its depth) both coordinates are off screen.
  popup.placer().projectLabel(view, 1030.0, -2040.0, label, 500.0f, true);
  EXPECT_EQ(label.screenX, TextLabel::kOffScreen);
  EXPECT_EQ(label.screenY, TextLabel::kOffScreen);
  EXPECT_EQ(label.elevation, 500.0f);
  // A label at the off-screen position never fits the view.
  EXPECT_FALSE(popup.placer().fitsInView(label, view));
  // NaN anchors go off screen as well.
  popup.placer().projectLabel(view, std::nan(""), 0.0, label, 0.0f, true);
  EXPECT_EQ(label.screenX, TextLabel::kOffScreen);
}

TEST_F(LabelPlacerTest, FitsWhileTheTextMayReachIntoTheViewPlusTwentyPixels) {
  setCapHeight(10);
  struct Case {
    int32_t x, y;
    bool fits;
  };
  // 400 x 480, width 10, cap height 10: |x| < 230 and |y| < 270.
  const Case cases[] = {{229, 0, true},   {230, 0, false},  {-229, 0, true},
                        {-230, 0, false}, {0, 269, true},   {0, 270, false},
                        {0, -269, true},  {0, -270, false}, {229, 269, true}};
  // Half width 200 + 20 + width 10 = 230 and half height 240 + 20 + cap height 10 = 270 are the
  // first excluded coordinates.
  for (const Case& c : cases) {
    const TextLabel label = candidate(1, "A", c.x, c.y, 10.0f);
    EXPECT_EQ(popup.placer().fitsInView(label, view), c.fits) << c.x << "," << c.y;
  }
}

TEST_F(RoadLabelsTest, SpeedClassesThinOutStreetNames) {
  struct Case {
    int32_t kind, code;
    double kmh;
    int32_t navigationMode;
    bool placed;
  };
  // Codes 8 and 15 are dropped from 65 km/h on, code 2 from 100, and code 377 at 100.08. Code 1 is
  // dropped even at standstill in modes 0 and 1, while code 380 stays in mode 4. Codes 9 and 3
  // stay at 300 km/h, as does a kind-1 name, and a NaN speed drops nothing.
  const Case cases[] = {
      {0, 8, 64.9, 0, true},         {0, 8, 65.0, 0, false},  {0, 15, 65.0, 0, false},
      {0, 2, 99.9, 0, true},         {0, 2, 100.0, 0, false}, {0, 377, 100.08, 0, false},
      {0, 1, 0.0, 0, false},         {0, 1, 0.0, 1, false},   {0, 380, 0.0, 4, true},
      {0, 9, 300.0, 0, true},        {0, 3, 300.0, 0, true},  {1, 8, 300.0, 0, true},
      {0, 8, std::nan(""), 0, true},
  };
  for (const Case& c : cases) {
    std::mutex mutex;
    RoadLabels road(RoadLabels::kPopupObject, mutex);
    TextLabel label = candidate(c.kind, "Rue", 0, 0, 40.0f);
    label.code = c.code;
    road.candidates().add(label);
    // The speed is handed over in metres per second.
    road.placeCandidates(view, fonts, c.navigationMode, c.kmh / 3.6, false);
    EXPECT_EQ(road.rememberedLabels().size(), c.placed ? 1u : 0u)
        << c.code << " at " << c.kmh << " km/h, mode " << c.navigationMode;
  }
  // Code 3 has no speed class (−1) and was placed at 300 km/h.
  EXPECT_EQ(popup.speedClass(9), 0);
  EXPECT_EQ(popup.speedClass(377), 1);
  EXPECT_EQ(popup.speedClass(15), 2);
  EXPECT_EQ(popup.speedClass(310), 3);
  EXPECT_EQ(popup.speedClass(3), -1);
}

TEST_F(RoadLabelsTest, NearbyRepeatsOfOneTextAreSkipped) {
  struct Case {
    int32_t kind;
    int32_t distance;
    float density;
    bool placed;
  };
  // 50 points for names, 100 for pop-up entries.
  const Case cases[] = {{1, 60, 1.0f, true},  {2, 60, 1.0f, false}, {1, 49, 1.0f, false},
                        {2, 49, 1.0f, false}, {2, 100, 1.0f, true}, {1, 60, 2.0f, false},
                        {0, 50, 1.0f, true}};
  for (const Case& c : cases) {
    std::mutex mutex;
    RoadLabels road(RoadLabels::kPopupObject, mutex);
    setView(400, 480, c.density);
    // Without width and cap height the boxes are too small to collide.
    road.candidates().add(candidate(c.kind, "Rue", 0, 0));
    road.placeCandidates(view, fonts, 0, 0.0, false);
    ASSERT_EQ(road.rememberedLabels().size(), 1u);
    const TextLabel& first = road.rememberedLabels().labels()[0];
    road.candidates().clear();
    road.candidates().add(
        candidate(c.kind, "Rue", first.screenX + c.distance, first.screenY + c.distance));
    road.candidates().add(candidate(c.kind, "Other", first.screenX, first.screenY + 400));
    road.placeCandidates(view, fonts, 0, 0.0, false);
    EXPECT_EQ(road.rememberedLabels().size(), c.placed ? 2u : 1u)
        << "kind " << c.kind << " at " << c.distance << " px, density " << c.density;
  }
  // The label object does not look for repeats.
  labels.candidates().add(candidate(1, "Rue", 0, 0));
  labels.candidates().add(candidate(1, "Rue", 20, 20));
  labels.placeCandidates(view, fonts, 0, 0.0, false);
  EXPECT_EQ(labels.rememberedLabels().size(), 2u);
}

TEST_F(RoadLabelsTest, RememberedListIsDroppedWhenTooLongForTheView) {
  struct Case {
    int width, height;
    int count;
    bool kept;
  };
  // The limits shown are 35 labels on a view 320 wide, 70 on 400 and 100 on 600; one more and
  // revival brings back none at all.
  const Case cases[] = {{320, 480, 35, true},  {320, 480, 36, false}, {400, 480, 36, true},
                        {400, 480, 70, true},  {400, 480, 71, false}, {600, 480, 100, true},
                        {600, 480, 101, false}};
  for (const Case& c : cases) {
    std::mutex mutex;
    RoadLabels road(RoadLabels::kPopupObject, mutex);
    setView(c.width, c.height);
    road.placer().beginPass(view, overlayProjection(), false);
    for (int i = 0; i < c.count; ++i) {
      TextLabel label = candidate(1, "Name " + std::to_string(i), 0, 0);
      road.placer().projectLabel(view, 0.0, 0.0, label, 0.0f, true);
      // Apart, so that every one is placed.
      label.screenX = (i % 20) * 20;
      label.screenY = (i / 20) * 20;
      road.candidates().add(label);
    }
    road.placeCandidates(view, fonts, 0, 0.0, false);
    ASSERT_EQ(road.rememberedLabels().size(), static_cast<std::size_t>(c.count));
    // Only after clearFrame does revival turn remembered labels back into candidates; the empty
    // code list does not stop these kind-1 names.
    road.clearFrame();
    road.reviveRememberedLabels(view, nullptr, {});
    EXPECT_EQ(road.candidates().size(), c.kept ? static_cast<std::size_t>(c.count) : 0u)
        << c.count << " on " << c.width << " x " << c.height;
    for (const TextLabel& label : road.candidates()) {
      EXPECT_TRUE(label.shownBefore);
    }
  }
}

TEST_F(RoadLabelsTest, RevivedLabelsNeedTheirCodeAndTheView) {
  const int32_t codes[] = {8, 2};
  std::vector<TextLabel> placed;
  const auto remember = [&](int32_t kind, int32_t code, double x) {
    TextLabel label = candidate(kind, "Name " + std::to_string(placed.size()), 0, 0);
    label.code = code;
    popup.placer().projectLabel(view, x, 0.0, label, 0.0f, true);
    // Rows 30 pixels apart keep the remembered boxes from colliding.
    label.screenY = static_cast<int32_t>(placed.size()) * 30;
    placed.push_back(label);
  };
  remember(0, 8, 0.0);     // kept
  remember(2, 2, 10.0);    // kept
  remember(0, 9, 20.0);    // code no longer labelled
  remember(2, 7, 30.0);    // code no longer labelled
  remember(1, 9, 40.0);    // names are not checked against the codes
  remember(1, 9, 5000.0);  // out of view
  for (const TextLabel& label : placed) {
    popup.candidates().add(label);
  }
  popup.placeCandidates(view, fonts, 0, 0.0, false);
  ASSERT_EQ(popup.rememberedLabels().size(), placed.size());
  popup.clearFrame();
  // Revival checks kinds 0 and 2 against the code list, keeps kind-1 names whatever their code,
  // and drops anchors outside the view; the remembered list shrinks to the three labels it
  // revived.
  popup.reviveRememberedLabels(view, nullptr, codes);
  std::vector<std::string> revived;
  for (const TextLabel& label : popup.candidates()) {
    revived.push_back(label.text);
  }
  EXPECT_EQ(revived, (std::vector<std::string>{"Name 0", "Name 1", "Name 4"}));
  EXPECT_EQ(popup.rememberedLabels().size(), 3u);

  // High terrain lifts the anchors out of the frustum: nothing comes back.
  popup.clearFrame();
  const FixedTerrain mountain(1000.0f);
  popup.reviveRememberedLabels(view, &mountain, codes);
  EXPECT_TRUE(popup.candidates().empty());
  EXPECT_TRUE(popup.rememberedLabels().empty());

  // The label object keeps nothing between frames.
  labels.candidates().add(placed[4]);
  labels.placeCandidates(view, fonts, 0, 0.0, false);
  labels.clearFrame();
  labels.clearAll();
  labels.reviveRememberedLabels(view, nullptr, codes);
  EXPECT_TRUE(labels.candidates().empty());
}

TEST_F(RoadLabelsTest, NewLabelSlidesLeftButNotPastFourFifthsOfItsWidth) {
  struct Case {
    float obstacleLeftOfRightEdge;
    bool placed;
    int32_t shift;
  };
  // Width 100, cap height 0: the box spans x − 10 to x + 90 at the anchor's height.
  const Case cases[] = {{78.0f, true, -79}, {79.0f, true, -80}, {80.0f, false, 0}};
  for (const Case& c : cases) {
    std::mutex mutex;
    RoadLabels road(RoadLabels::kPopupObject, mutex);
    const float right = 90.0f;
    // The obstacle's left edge lies at 90 − d, and the text's right end 90 + shift must come one
    // unit left of it. So d = 78 gives −79 and d = 79 gives −80, while d = 80 would need −81, past
    // four fifths of 100.
    road.obstacles().addBox(ScreenBox(right - c.obstacleLeftOfRightEdge, -5, right + 5, 5));
    road.candidates().add(candidate(2, "Rue", 0, 0, 100.0f));
    road.placeCandidates(view, fonts, 0, 0.0, false);
    ASSERT_EQ(road.rememberedLabels().size(), c.placed ? 1u : 0u) << c.obstacleLeftOfRightEdge;
    if (c.placed) {
      const TextLabel& label = road.rememberedLabels().labels()[0];
      EXPECT_EQ(label.shift, c.shift);
      EXPECT_EQ(label.screenX, -10 + c.shift);
      // Cap height 0 leaves the recorded box zero high at the anchor's y.
      EXPECT_EQ(road.obstacles().placedBoxes.back(),
                ScreenBox(-10.0f + c.shift, 0, 90.0f + c.shift, 0));
    }
  }
  // A slide that gives up rejects the label whatever its width.
  std::mutex mutex;
  RoadLabels road(RoadLabels::kPopupObject, mutex);
  for (int i = 0; i < 1001; ++i) {
    road.obstacles().addBox(ScreenBox(-2e6f, -5, -1.99e6f, 5));
  }
  // Every allowed slide of a 2e6-wide label still overlaps this box, so no position is ever free.
  road.obstacles().addBox(ScreenBox(-1e6f, -5, 0, 5));
  road.candidates().add(candidate(2, "Rue", 0, 0, 2e6f));
  road.placeCandidates(view, fonts, 0, 0.0, false);
  EXPECT_TRUE(road.rememberedLabels().empty());
}

TEST_F(RoadLabelsTest, ShownLabelsKeepTheirShiftOrDriftBackTenPointsPerFrame) {
  struct Case {
    int32_t shift;
    bool blocked;
    float density;
    int32_t expected;
  };
  // Width 100: a shift of −60 or less is slid again from min(0, shift + 10 points).
  const Case cases[] = {{-59, false, 1.0f, -59}, {-60, false, 1.0f, -50}, {-75, false, 2.0f, -55},
                        {-5, false, 1.0f, -5},   {-4, false, 1.0f, -4},   {-30, true, 1.0f, -51},
                        {0, false, 1.0f, 0}};
  // Density 2 doubles the 10-point drift, so −75 + 20 = −55; −59 and the small shifts keep their
  // place.
  for (const Case& c : cases) {
    std::mutex mutex;
    RoadLabels road(RoadLabels::kPopupObject, mutex);
    setView(400, 480, c.density);
    TextLabel label = candidate(2, "Rue", 0, 0, 100.0f);
    label.shownBefore = true;
    label.shift = c.shift;
    const float left = -10.0f * c.density;
    if (c.blocked) {
      // Covers the old place's right end: the slide starts 10 points right of the old place.
      road.obstacles().addBox(ScreenBox(left + 100.0f + c.shift - 20.0f, -5, 200, 5));
    }
    road.candidates().add(label);
    road.placeCandidates(view, fonts, 0, 0.0, false);
    ASSERT_EQ(road.rememberedLabels().size(), 1u) << c.shift;
    EXPECT_EQ(road.rememberedLabels().labels()[0].shift, c.expected)
        << c.shift << (c.blocked ? " blocked" : " free") << " at density " << c.density;
  }
}

TEST_F(RoadLabelsTest, BackgroundIsACappedPlateOrARoundBadge) {
  setCapHeight(8);  // plate 20 high, caps 3.75 wide
  struct Case {
    const char* text;
    float vMin;
    int quads;
    float width;
  };
  // Width 50: a round badge's side is max(50 + pad + 3.75, 20); a plate is 50 + pad + 7.5.
  const Case cases[] = {{"12", 0.625f, 1, 59.75f},
                        {"123", 0.625f, 1, 71.75f},
                        {"12", 0.5f, 3, 57.5f},
                        {"", 0.625f, 1, 59.75f}};
  // vMin 0.625, the round-badge row, gives one quad, while vMin 0.5 gives a plate of three quads:
  // two caps and a body. The badge for "123" is 12 wider than the one for "12" although both
  // labels are 50 wide, and an empty text sizes like "12".
  for (const Case& c : cases) {
    std::mutex mutex;
    RoadLabels road(RoadLabels::kPopupObject, mutex);
    TextLabel label = candidate(2, c.text, 0, 0, 50.0f);
    label.vMin = c.vMin;
    road.candidates().add(label);
    road.placeCandidates(view, fonts, 0, 0.0, false);
    ASSERT_EQ(road.backgroundBatches().count(kBackground), 1u) << c.text;
    const QuadBatch& batch = road.backgroundBatches().at(kBackground);
    // Six vertices per quad.
    EXPECT_EQ(batch.vertexCount(), static_cast<std::size_t>(c.quads) * 6) << c.text;
    const ScreenBox extent = batchExtent(batch);
    EXPECT_FLOAT_EQ(extent.maximum.x - extent.minimum.x, c.width) << c.text;
    // Centred on the text's middle, x − 10 + 25.
    EXPECT_FLOAT_EQ((extent.maximum.x + extent.minimum.x) / 2.0f, 15.0f) << c.text;
    // A pop-up entry has no marker.
    EXPECT_TRUE(road.markerBatches().empty());
  }
}

TEST_F(RoadLabelsTest, PopupStreetNameCarriesItsMarkerAndTextRows) {
  setCapHeight(8);
  TextLabel label = candidate(0, "Rue", 100, 50, 40.0f);
  label.uMin = 0.25f;
  label.uMax = 0.75f;
  label.vMin = 0.125f;
  label.vMax = 0.875f;
  popup.candidates().add(label);
  popup.placeCandidates(view, fonts, 0, 0.0, false);
  ASSERT_EQ(popup.rememberedLabels().size(), 1u);
  const TextLabel& placed = popup.rememberedLabels().labels()[0];
  // Text starts 10 points left of the anchor; the plate is 24 points above it.
  EXPECT_EQ(placed.screenX, 90);
  // 50 + 24 − 2.5 = 71.5, truncated to 71.
  EXPECT_EQ(placed.screenY, static_cast<int32_t>(50 + 24 - (4 - 1.5f)));
  const QuadBatch& marker = popup.markerBatches().at(kMarker);
  ASSERT_EQ(marker.vertexCount(), 6u);
  // 42.875; the marker box spans x 88 to 112, 24 wide and centred on x 100, and y 42.875 to
  // 66.875.
  const float markerBase = 50 + 1 - 1.015625f * 8;
  EXPECT_EQ(batchExtent(marker), ScreenBox(88, markerBase, 112, markerBase + 24));
  // Caps take q = caps / density / 32 of the texture on each side.
  const QuadBatch& plate = popup.backgroundBatches().at(kBackground);
  ASSERT_EQ(plate.vertexCount(), 18u);
  // With caps 3.75 wide at density 1, q = 0.1171875. There are two floats per vertex and six
  // vertices per quad: indices 0 and 1 start the left cap at u 0.25 and v 0.875, the larger v;
  // index 12 starts the body and index 24 the right cap; indices 34 and 35 end the right cap at u
  // 0.75 and v 0.125.
  const float q = 3.75f * 0.03125f;
  EXPECT_FLOAT_EQ(plate.texCoords[0], 0.25f);
  EXPECT_FLOAT_EQ(plate.texCoords[1], 0.875f);
  EXPECT_FLOAT_EQ(plate.texCoords[12], 0.25f + q);
  EXPECT_FLOAT_EQ(plate.texCoords[24], 0.75f - q);
  EXPECT_FLOAT_EQ(plate.texCoords[34], 0.75f);
  EXPECT_FLOAT_EQ(plate.texCoords[35], 0.125f);
  // The recorded box is the plate and the marker's centre, grown by half its height.
  const ScreenBox& box = popup.obstacles().placedBoxes.at(0);
  const float plateBottom = 74 - 10;
  const float markerCentre = markerBase + 12;
  // A plate from y 64 to 84 and a marker centre at 54.875 give grow 14.5625, so the box spans y
  // 40.3125 to 98.5625.
  const float grow = (plateBottom + 20 - markerCentre) / 2;
  EXPECT_FLOAT_EQ(box.minimum.y, markerCentre - grow);
  EXPECT_FLOAT_EQ(box.maximum.y, plateBottom + 20 + grow);
}

TEST_F(RoadLabelsTest, LabelObjectPlacesAtTheLiftOrNotAtAll) {
  setCapHeight(8);
  TextLabel first = candidate(1, "Casino", 0, 0, 60.0f);
  first.lift = 10;
  labels.candidates().add(first);
  // Overlapping the first plate by 3 pixels: still overlapping once shrunk by 2.
  TextLabel second = candidate(1, "Opera", 0, -27, 60.0f);
  labels.candidates().add(second);
  // Overlapping by 1 pixel: free once shrunk.
  TextLabel third = candidate(1, "Port", 0, -29, 60.0f);
  labels.candidates().add(third);
  labels.placeCandidates(view, fonts, 0, 0.0, false);
  std::vector<std::string> placed;
  for (const TextLabel& label : labels.rememberedLabels()) {
    placed.push_back(label.text);
  }
  // Port's box, y −39 to −19, meets Casino's −20 to 0 by one unit, so only Opera, three units
  // deep, is rejected.
  EXPECT_EQ(placed, (std::vector<std::string>{"Casino", "Port"}));
  const TextLabel& casino = labels.rememberedLabels().labels()[0];
  // Centre x − pad / 2, lift points below; the shift stays 0.
  EXPECT_EQ(casino.screenX, static_cast<int32_t>(-2.5f - 30.0f));
  // The int conversion truncates toward zero, so −32.5 becomes −32 and −12.5 becomes −12.
  EXPECT_EQ(casino.screenY, static_cast<int32_t>(-10 - (4 - 1.5f)));
  EXPECT_EQ(casino.shift, 0);
  // The box spans x −38.75 to 33.75 and y −20 to 0: the plate moved down by a lift of 10.
  EXPECT_EQ(labels.obstacles().placedBoxes.at(0),
            ScreenBox(-2.5f - 32.5f - 3.75f, -20, 30 + 3.75f, 0));
  EXPECT_EQ(labels.obstacles().placedBoxes.at(1).maximum.y, -19.0f);
  // Texts go to the font's screen batch.
  EXPECT_FALSE(font->glyphBatch(TextureFont::kScreenBatch).empty());
}

TEST_F(RoadLabelsTest, LabelWithoutItsFontIsPlacedButNeitherRememberedNorDrawn) {
  setCapHeight(8);
  TextLabel fontless = candidate(0, "Rue", 0, 0, 40.0f);
  fontless.fontIndex = 42;
  popup.candidates().add(fontless);
  // A later label with the same text right there is not a repeat: the first left no position.
  TextLabel later = candidate(0, "Rue", 0, 200, 40.0f);
  popup.candidates().add(later);
  popup.placeCandidates(view, fonts, 0, 0.0, false);
  // Both labels reserved a box and drew a three-quad plate, 2 × 18 = 36 vertices. Only the later
  // one, with kFontId, is remembered, and looking up index 42 added no font.
  EXPECT_EQ(popup.obstacles().placedBoxes.size(), 2u);
  EXPECT_EQ(popup.backgroundBatches().at(kBackground).vertexCount(), 36u);
  ASSERT_EQ(popup.rememberedLabels().size(), 1u);
  EXPECT_EQ(popup.rememberedLabels().labels()[0].fontIndex, kFontId);
  EXPECT_EQ(fonts.size(), 1u);
}

TEST_F(RoadLabelsTest, RouteObstaclesStayInsideTheScreenQuadAndAreCapped) {
  const vec2<float> quad[4] = {{-200, -240}, {200, -240}, {200, 240}, {-200, 240}};
  // Route points are offset by the origin, so route x 0 lies at screen x 100.
  const vec2<int32_t> origin{100, 0};
  const std::vector<vec2<int32_t>> one = {{0, 0}};
  // A single point forms no segment.
  popup.addRouteObstacles(view, quad, origin, one, false);
  EXPECT_TRUE(popup.obstacles().obstacleSegments.empty());
  const std::vector<vec2<int32_t>> outside = {{300, 0}, {400, 100}, {300, 300}};
  // Shifted to x 400 to 500, all points lie outside the quad.
  popup.addRouteObstacles(view, quad, origin, outside, false);
  EXPECT_TRUE(popup.obstacles().obstacleSegments.empty());

  // Crossing the right edge: cut there.
  const std::vector<vec2<int32_t>> crossing = {{0, 0}, {200, 0}};
  popup.addRouteObstacles(view, quad, origin, crossing, false);
  ASSERT_EQ(popup.obstacles().obstacleSegments.size(), 2u);
  // The segment from x 100 to 300 is cut at the quad's right edge, x 200; one route segment gives
  // two obstacle entries.
  EXPECT_EQ(popup.obstacles().obstacleSegmentBoxes[0], ScreenBox(100, 8, 200, 8));

  popup.obstacles().clear();
  std::vector<vec2<int32_t>> zigzag;
  for (int i = 0; i < 400; ++i) {
    // After the origin offset, x alternates between 0 and 50 and y runs from −200 to 199. That
    // makes 399 segments inside the quad, at least as many as the cap allows.
    zigzag.push_back({-100 + i % 2 * 50, -200 + i});
  }
  popup.addRouteObstacles(view, quad, origin, zigzag, false);
  EXPECT_EQ(popup.obstacles().obstacleSegments.size(), 2u * RoadLabels::kMaxRouteSegments);
}

TEST_F(RoadLabelsTest, PlacedLabelsAvoidTheRoute) {
  setCapHeight(10);
  const vec2<float> quad[4] = {{-200, -240}, {200, -240}, {200, 240}, {-200, 240}};
  const std::vector<vec2<int32_t>> route = {{20, -240}, {20, 240}};
  popup.addRouteObstacles(view, quad, {0, 0}, route, false);
  for (int i = 0; i < 12; ++i) {
    popup.candidates().add(candidate(i % 2 == 0 ? 0 : 1, "Name " + std::to_string(i), -150 + i * 30,
                                     -200 + i * 35, 60.0f));
  }
  popup.placeCandidates(view, fonts, 0, 0.0, false);
  EXPECT_GE(popup.rememberedLabels().size(), 4u);
  const LabelObstacles& obstacles = popup.obstacles();
  for (const ScreenBox& box : obstacles.placedBoxes) {
    for (const ScreenSegment& segment : obstacles.obstacleSegments) {
      vec2<float> a = segment.a;
      vec2<float> b = segment.b;
      // Clipped on copies so the stored segments are not touched; no clip may succeed.
      EXPECT_FALSE(clipSegmentToBox(box, a, b))
          << box.minimum.x << "," << box.minimum.y << " " << box.maximum.x << "," << box.maximum.y;
    }
  }
}

TEST_F(RoadLabelsTest, PopupEntriesBecomeCandidates) {
  // Style key 12 maps to texture 77; entries with key 13 find no texture and get background 0.
  const RoadLabels::StyleTextureTable textures = {{12, TextureRecord{77, 32, 32}}};
  const auto addEntries = [&](int count) {
    for (int i = 0; i < count; ++i) {
      PopupEntry entry;
      entry.name = "Entry " + std::to_string(i);
      entry.styleKey = i == 0 ? 12 : 13;
      entry.fontIndex = i == 1 ? 42 : kFontId;
      entry.code = 8;
      entry.vMin = 0.625f;
      popup.popupEntries.push_back(entry);
      popup.popupAnchors.push_back({static_cast<float>(i), -static_cast<float>(i)});
    }
  };
  // Entry 0 has key 12 and entry 1 the missing font 42; all entries share code 8 and the
  // round-badge row.
  addEntries(60);
  // Without the pop-up marker image nothing is added.
  popup.addPopupEntries(view, fonts, nullptr, textures);
  EXPECT_TRUE(popup.candidates().empty());

  popup.setPopupMarkerTexture(kMarker);
  popup.addPopupEntries(view, fonts, nullptr, textures);
  // Of the 60 entries offered, no more than kMaxPopupEntries are taken.
  ASSERT_EQ(popup.candidates().size(), static_cast<std::size_t>(RoadLabels::kMaxPopupEntries));
  const auto& added = popup.candidates().labels();
  EXPECT_EQ(added[0].background.name, 77u);
  EXPECT_EQ(added[2].background.name, 0u);
  EXPECT_EQ(added[0].kind, TextLabel::kPopupEntry);
  EXPECT_EQ(added[0].size, 64);
  EXPECT_EQ(added[0].markerTexture, kMarker);
  EXPECT_EQ(added[0].vMin, 0.625f);
  EXPECT_GT(added[0].width, 0.0f);
  // Entry 1's font 42 is absent, so its width stays 0, and the lookup adds no entry to the map.
  EXPECT_EQ(added[1].width, 0.0f);
  // Anchor (3, −3) in Mercator: x right, y up.
  EXPECT_EQ(added[3].screenX, 3);
  EXPECT_EQ(added[3].screenY, -3);
  EXPECT_EQ(fonts.count(42), 0u);

  // clearFrame also drops the frame's pop-up entries and anchors, so they must be supplied again
  // for each frame.
  popup.clearFrame();
  EXPECT_TRUE(popup.popupEntries.empty());
  EXPECT_TRUE(popup.popupAnchors.empty());
  EXPECT_TRUE(popup.candidates().empty());
}

TEST_F(RoadLabelsTest, PopupPassAbbreviatesAndRemeasures) {
  TextLabel label({}, 20, kMarker, kFontId, "Boulevard Princesse Charlotte", font, kBlack, kWhite,
                  TextLabel::kPopupStreet, 9, 0);
  label.screenX = 0;
  label.screenY = 0;
  popup.candidates().add(label);
  // The final true lets the pop-up pass abbreviate "Boulevard" to "Blvd", and the width is
  // measured again for the shorter text.
  popup.placeCandidates(view, fonts, 0, 0.0, true);
  ASSERT_EQ(popup.rememberedLabels().size(), 1u);
  const TextLabel& placed = popup.rememberedLabels().labels()[0];
  EXPECT_EQ(placed.text, "Blvd Princesse Charlotte");
  EXPECT_FLOAT_EQ(placed.width, font->measureWidth("Blvd Princesse Charlotte"));
  EXPECT_TRUE(placed.abbreviated);

  // Without abbreviation the label object keeps the name.
  TextLabel name({}, 20, 0, kFontId, "Boulevard Princesse Charlotte", font, kBlack, kWhite,
                 TextLabel::kPlaceName, 9, 0);
  labels.candidates().add(name);
  labels.placeCandidates(view, fonts, 0, 0.0, false);
  EXPECT_EQ(labels.rememberedLabels().labels().at(0).text, "Boulevard Princesse Charlotte");
}

TEST_F(RoadLabelsTest, ClearFrameAndClearAllEmptyTheirHalves) {
  setCapHeight(8);
  popup.candidates().add(candidate(0, "Rue", 0, 0, 40.0f));
  popup.placeCandidates(view, fonts, 0, 0.0, false);
  popup.clearFrame();
  // clearFrame empties candidates and placed boxes but keeps the remembered labels and the
  // batches; clearBatches removes the batches and clearAll the remembered list.
  EXPECT_TRUE(popup.candidates().empty());
  EXPECT_TRUE(popup.obstacles().placedBoxes.empty());
  EXPECT_EQ(popup.rememberedLabels().size(), 1u);
  EXPECT_FALSE(popup.backgroundBatches().empty());
  popup.clearBatches();
  EXPECT_TRUE(popup.backgroundBatches().empty());
  EXPECT_TRUE(popup.markerBatches().empty());
  EXPECT_EQ(popup.rememberedLabels().size(), 1u);
  popup.clearAll();
  EXPECT_TRUE(popup.rememberedLabels().empty());
}

}  // namespace
