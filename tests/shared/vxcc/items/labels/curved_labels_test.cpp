// Names along the roads of one tile: glyphs along their copies, or pop-up labels in 3D.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/PathDistances.h"
#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/CurvedLabels.h"
#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/items/labels/TerrainHeightSource.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"

namespace {

// Two ids loaded from the same file, so a test can tell which id a path used.
constexpr int32_t kFont = 3;
constexpr int32_t kPopupFont = 7;
constexpr int32_t kCentreX = 500000;
constexpr int32_t kCentreY = 700000;

class FlatTerrain : public TerrainHeightSource {
 public:
  // Every point stands 40 units high, which makes the elevation below easy to trace.
  float heightAt(int32_t, int32_t) const override { return 40.0f; }
};

class CurvedLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const int32_t id : {kFont, kPopupFont}) {
      fonts[id] = std::make_unique<TextureFont>(
          std::vector<std::string>{bundleFont("DejaVuSans.ttf")}, true, 1.0f, id, 16.0f, 1);
      ASSERT_TRUE(fonts[id]->hasFace());
    }
    style.code = 12;
    style.text.title.font.id = kFont;
    style.text.title.font3D.id = kFont;
    style.text.title.spacing = 100;
    style.text.popup.font.id = kPopupFont;
    camera.centerX = kCentreX;
    camera.centerY = kCentreY;
    camera.zoom = 17.0f;
    // The visible area spans ±20000 around the centre; quad is the smaller ±1000 square passed to
    // layoutTile.
    camera.visibleAreas[0] =
        MercatorBox{kCentreX - 20000, kCentreY - 20000, kCentreX + 20000, kCentreY + 20000};
    quad[0] = {kCentreX - 1000.0f, kCentreY - 1000.0f};
    quad[1] = {kCentreX + 1000.0f, kCentreY - 1000.0f};
    quad[2] = {kCentreX + 1000.0f, kCentreY + 1000.0f};
    quad[3] = {kCentreX - 1000.0f, kCentreY + 1000.0f};
  }

  // A road through the given points, relative to the view centre (the tile origin).
  static std::shared_ptr<CurvedText> road(std::vector<vec2<int32_t>> points,
                                          std::string name = "Rue Grimaldi") {
    // An empty name leaves the road disabled, and pathDistances are computed from the points so
    // both stay in step.
    auto text = std::make_shared<CurvedText>();
    text->name = std::move(name);
    text->enabled = !text->name.empty();
    text->pathPoints = std::move(points);
    computeCumulativeLengths(text->pathPoints.data(), text->pathPoints.size(), text->pathDistances);
    return text;
  }

  int layout(const CurvedLabels::CandidateList& candidates, bool view3D,
             RoadLabels* popups = nullptr, const TerrainHeightSource* terrain = nullptr) {
    // The tree is cleared so each layout starts without boxes from earlier calls; 24 and 61
    // reappear as the popup label's size and marker texture.
    LabelRTree::clear(&tree);
    return CurvedLabels::layoutTile(camera, quad, background, 24, 61, candidates, style, &tree,
                                    fonts, kCentreX, kCentreY, view3D, popups, terrain);
  }

  LabelFontMap fonts;
  VXStyle style;
  VXViewState camera;
  vec2<float> quad[4];
  TextureRecord background{5, 32, 32};
  LabelRTree tree;
  std::mutex popupMutex;
};

TEST(CurvedLabelsScaleTest, ZoomScaleSteps) {
  struct Case {
    float zoom;
    double exponent;
  };
  // The scale is 1.1 × 2^(step − 17), where step is the next half above the zoom: 15.49 gives
  // 15.5, 15.5 gives 16, 17 gives 17.5 and 18.99 gives 19.
  const Case cases[] = {
      {15.49f, 15.5 - 17}, {15.5f, 16 - 17}, {17.0f, 17.5 - 17}, {18.99f, 19 - 17}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CurvedLabels::zoomScale(c.zoom),
                    static_cast<float>(std::exp2(c.exponent) * 1.1))
        << c.zoom;
  }
}

TEST_F(CurvedLabelsTest, GlyphsFollowTheCopiesAndCopiesKeepTheirPlace) {
  const auto text = road({{-3000, 0}, {0, 10}, {3000, 0}});
  const int drawn = layout({text}, false);
  ASSERT_GT(drawn, 0);
  EXPECT_EQ(static_cast<std::size_t>(drawn), text->placements.size());
  EXPECT_FALSE(fonts[kFont]->mapBatch.empty());
  EXPECT_TRUE(fonts[kPopupFont]->mapBatch.empty());
  EXPECT_GT(fonts[kFont]->capHeight, 0);
  EXPECT_EQ(text->measuredFontId, kFont);
  for (const PathPlacement& copy : text->placements) {
    // Each copy records the centre and scale of the view it was laid out for.
    EXPECT_EQ(copy.centerX, camera.centerX);
    EXPECT_FLOAT_EQ(copy.scale, 1.0f);
    EXPECT_FALSE(copy.screenPoints.empty());
  }
  // A small pan: the copies start in the same segments again.
  std::vector<int32_t> segments;
  for (const PathPlacement& copy : text->placements) {
    segments.push_back(copy.endSegment);
  }
  // A pan of 15 units keeps every copy's end segment.
  camera.centerX += 15;
  EXPECT_EQ(layout({text}, false), drawn);
  for (std::size_t i = 0; i < text->placements.size(); ++i) {
    EXPECT_EQ(text->placements[i].endSegment, segments[i]);
  }
}

TEST_F(CurvedLabelsTest, SpacingIsFiveTimesWiderIn3D) {
  // A measured box of 100 × 12 pixels, kept while font and density match.
  const auto text = road({{-2000, 0}, {2000, 0}});
  text->textBox = IntBox{0, 0, 99, 11};
  text->measuredFontId = kFont;
  const double s = CurvedLabels::zoomScale(camera.zoom);
  for (const bool view3D : {false, true}) {
    layout({text}, view3D);
    ASSERT_GE(text->placements.size(), 2u) << view3D;
    const double spacing = 100.0 / s * (view3D ? 5.0 : 1.0);
    // At zoom 17, s ≈ 1.5556 and 100 / s ≈ 64.28. Flat: n = floor(4000 / 128.57) = 31, so copies
    // are 4000 / 32 = 125 apart. In 3D: n = floor(4000 / 385.69) = 10, so copies are 4000 / 11 ≈
    // 363.6 apart.
    const int n = static_cast<int>(4000.0 / (spacing + 100.0 / s));
    const float interval = text->placements[1].points[0].x - text->placements[0].points[0].x;
    EXPECT_NEAR(interval, 4000.0 / (n + 1), 0.01) << view3D;
  }
}

TEST_F(CurvedLabelsTest, DensityChangeMeasuresAgainAndRescales) {
  const auto text = road({{-2000, 0}, {2000, 0}});
  text->textBox = IntBox{0, 0, 4, 4};
  text->measuredFontId = kFont;
  text->measuredDensity = 1.0f;
  layout({text}, false);
  // Same font and density, so the preset 5-wide box is kept rather than measured.
  EXPECT_EQ(text->textBox.width(), 5);
  camera.density = 2.0f;
  layout({text}, false);
  EXPECT_EQ(text->measuredDensity, 2.0f);
  EXPECT_EQ(text->textBox.width(), fonts[kFont]->measureText(text->name, 0.0f).width());
  ASSERT_FALSE(text->placements.empty());
  for (const PathPlacement& copy : text->placements) {
    // After the density change the copies take scale 2.
    EXPECT_FLOAT_EQ(copy.scale, 2.0f);
  }
  // Another font id measures again as well.
  text->measuredFontId = kPopupFont;
  text->textBox = IntBox{0, 0, 4, 4};
  layout({text}, false);
  EXPECT_EQ(text->measuredFontId, kFont);
  EXPECT_GT(text->textBox.width(), 5);
}

TEST_F(CurvedLabelsTest, PopupLabelsStopAfterThirtyOneProjected) {
  RoadLabels popups(RoadLabels::kPopupObject, popupMutex);
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  // Deep enough for anchors lifted onto the terrain.
  matrices.ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1000.0f, 1000.0f);
  popups.placer().beginPass(camera, Matrix4::identity(), false);
  CurvedLabels::CandidateList candidates;
  // Outside the screen quad, and too short for an anchor: neither counts.
  candidates.push_back(road({{4000, 0}, {6000, 0}}));
  candidates.push_back(road({{-1, 0}, {1, 0}}));
  // Forty names whose middles lie at the view centre.
  for (int i = 0; i < 40; ++i) {
    candidates.push_back(road({{-300, -i}, {300, i}}, "Name " + std::to_string(i)));
  }
  // No glyph copies are laid out in 3D, so layout returns 0. Of the 40 names, only 31 become
  // candidates, and the off-quad and too-short roads do not count.
  EXPECT_EQ(layout(candidates, true, &popups), 0);
  ASSERT_EQ(popups.candidates().size(), 31u);
  const TextLabel& label = popups.candidates().labels().front();
  EXPECT_EQ(label.name, "Name 0");
  EXPECT_EQ(label.kind, TextLabel::kPopupStreet);
  EXPECT_EQ(label.code, 12);
  EXPECT_EQ(label.fontIndex, kPopupFont);
  EXPECT_EQ(label.markerTexture, 61u);
  EXPECT_EQ(label.size, 24);
  EXPECT_EQ(label.background, background);
  EXPECT_NEAR(label.anchorX, kCentreX, 1.0);
  // The anchor's y is the negated Mercator y.
  EXPECT_NEAR(label.anchorY, -kCentreY, 1.0);
  EXPECT_EQ(label.elevation, 0.0f);
  // Pop-up names leave no copies along the roads and no glyphs.
  EXPECT_TRUE(candidates[2]->placements.empty());
  EXPECT_TRUE(fonts[kFont]->mapBatch.empty());

  // Over terrain the label stands on the ground: (height − offset) × scale × density.
  popups.candidates().clear();
  camera.elevationOffset = 10.0f;
  camera.density = 2.0f;
  FlatTerrain terrain;
  layout({candidates[2]}, true, &popups, &terrain);
  ASSERT_EQ(popups.candidates().size(), 1u);
  // (40 − 10) × 2 = 60, with the camera's scale at 1.
  EXPECT_FLOAT_EQ(popups.candidates().labels()[0].elevation, 60.0f);

  // Without its pop-up font a name gives no pop-up label.
  popups.candidates().clear();
  // Font 99 is not in fonts.
  style.text.popup.font.id = 99;
  layout(candidates, true, &popups);
  EXPECT_TRUE(popups.candidates().empty());
}

TEST_F(CurvedLabelsTest, NothingIsLaidOutWithoutZoomOrFont) {
  const auto text = road({{-2000, 0}, {2000, 0}});
  layout({text}, false);
  ASSERT_FALSE(text->placements.empty());
  // Above the last zoom the records stay as they were.
  camera.zoom = 19.0f;
  // Above the last zoom nothing is laid out and the earlier placements are kept; a NaN zoom is
  // refused the same way.
  EXPECT_EQ(layout({text}, false), 0);
  EXPECT_FALSE(text->placements.empty());
  camera.zoom = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(layout({text}, false), 0);
  // A layer whose font is missing draws none of its names and keeps no copies of them.
  camera.zoom = 17.0f;
  style.text.title.font.id = 42;
  EXPECT_EQ(layout({text}, false), 0);
  // A missing layer font clears the copies and adds no entry to fonts.
  EXPECT_TRUE(text->placements.empty());
  EXPECT_EQ(fonts.count(42), 0u);
}

TEST_F(CurvedLabelsTest, HostileRoadsAndViewsDrawNothingUndefined) {
  // Cases: a null pointer, no points, one point, three equal points, an empty name, and a name
  // starting with bytes that cannot begin UTF-8 characters.
  CurvedLabels::CandidateList candidates{
      nullptr,
      road({}),
      road({{5, 5}}),
      road({{5, 5}, {5, 5}, {5, 5}}),
      road({{-2000, 0}, {2000, 0}}, ""),
      road({{-2000, 0}, {0, 0}, {0, 0}, {2000, 0}}, "\xff\xfe broken"),
  };
  EXPECT_GE(layout(candidates, false), 0);
  struct ViewCase {
    float scale;
    float density;
    int16_t spacing;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ViewCase views[] = {
      {0.0f, 1.0f, 100}, {nan, 1.0f, 100}, {1.0f, nan, 100}, {1.0f, 1.0f, 0}, {1.0f, 1.0f, -32768}};
  for (const ViewCase& v : views) {
    camera.scale = v.scale;
    camera.density = v.density;
    style.text.title.spacing = v.spacing;
    layout(candidates, false);
    for (const auto& text : candidates) {
      if (text == nullptr) {
        continue;
      }
      // Whatever the view, copies stay within kMaxPlacementPasses and every screen point is
      // finite.
      EXPECT_LE(text->placements.size(), static_cast<std::size_t>(CurvedText::kMaxPlacementPasses));
      for (const PathPlacement& copy : text->placements) {
        for (const vec2<float>& p : copy.screenPoints) {
          EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
      }
    }
  }
}

TEST_F(CurvedLabelsTest, CapHeightIsMeasuredOnceFromTheFirstFace) {
  TextureFont& font = *fonts[kFont];
  const int32_t height = CurvedLabels::capHeight(font);
  EXPECT_GT(height, 8);
  EXPECT_LT(height, 16);
  // The height is measured once and cached, so setting capHeight to 3 makes the function return 3
  // without measuring again.
  font.capHeight = 3;
  EXPECT_EQ(CurvedLabels::capHeight(font), 3);
  TextureFont faceless({"no-such-font.ttf"}, false, 1.0f, 9, 16.0f, 1);
  // A font built without a face gives 0.
  EXPECT_EQ(CurvedLabels::capHeight(faceless), 0);
}

}  // namespace
