// Taps on custom places over a pure table: the boxes they are drawn in, the nearest
// picture's centre, screen points against pixels, and hostile taps and places.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kCentreX = 18024748.0;
constexpr double kCentreY = 11004862.0;

class CustomPoiTapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Custom texture 33: 40 × 20 pixels at every density.
    style.loadFromText(R"({"textures": [{"class": "custom", "columns": 1, "filename": "c.png",
        "rows": 1, "textureatlas": [{"textureid": 33, "texturelocation": [0, 0],
        "texturewidth": [40, 40, 40, 40, 40, 40], "textureheight": [20, 20, 20, 20, 20, 20]}]}]})");
    useDensity(1.0f);
  }
  void TearDown() override { CustomPoiLayer::release(layer); }

  // A 512 × 512 pixel viewport centred on (kCentreX, kCentreY) at zoom 17.
  void useDensity(float density) {
    view.viewportWidth = 512;
    view.viewportHeight = 512;
    view.density = density;
    view.screenScale = density;
    view.centerX = kCentreX;
    view.centerY = kCentreY;
    view.applyZoom(17.0f);
  }
  // The view centre in screen points.
  double centreX() const { return view.viewportWidth / view.density / 2.0; }
  double centreY() const { return view.viewportHeight / view.density / 2.0; }

  // A picture of its own, textureWidth × textureHeight points, at the view centre.
  VXCustomPOIInfo pin(int32_t id, uint32_t sizeInPoints, int32_t anchorX, int32_t anchorY) {
    VXCustomPOIInfo place;
    place.id = id;
    place.x = kCentreX;
    place.y = kCentreY;
    place.ownTexture = 1;
    place.texture = 7;
    place.textureWidth = place.textureHeight = sizeInPoints;
    place.anchorX = anchorX;
    place.anchorY = anchorY;
    return place;
  }

  // The id under a tap given in screen points, 0 for none.
  int32_t tap(double x, double y, double radius) {
    VXCustomPOIInfo found;
    found.id = 0;
    return layer->getCustomPOI(view, x, y, radius, found) ? found.id : 0;
  }

  StyleCollection style;
  StyleCollectionSlot current{&style};
  VXViewState view;
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, &view, &current);
};

TEST_F(CustomPoiTapsTest, TheBoxIsTheDrawnPictureWithItsAnchorOnThePlace) {
  const int64_t sx = 256;
  const int64_t sy = 256;
  const struct {
    const char* what;
    VXCustomPOIInfo place;
    CustomPoiLayer::ScreenBox box;
  } cases[] = {
      {"bottom-anchored pin", pin(2, 32, 16, 31), {sx - 16, sy - 31, sx + 16, sy + 1}},
      {"centred", pin(2, 32, 16, 16), {sx - 16, sy - 16, sx + 16, sy + 16}},
      {"anchor right of and below the centre",
       pin(2, 32, 28, 30),
       {sx - 28, sy - 30, sx + 4, sy + 2}},
      {"anchor left of and above the centre", pin(2, 32, 2, 4), {sx - 2, sy - 4, sx + 30, sy + 28}},
      {"anchor past the picture", pin(2, 32, -10, 50), {sx + 10, sy - 50, sx + 42, sy - 18}},
  };
  for (const auto& c : cases) {
    const std::optional<CustomPoiLayer::ScreenBox> box = layer->screenBox(c.place, view);
    ASSERT_TRUE(box) << c.what;
    EXPECT_EQ(box->left, c.box.left) << c.what;
    EXPECT_EQ(box->top, c.box.top) << c.what;
    EXPECT_EQ(box->right, c.box.right) << c.what;
    EXPECT_EQ(box->bottom, c.box.bottom) << c.what;
  }

  // A style icon at the style's size, the anchor moved from the record's 32 × 32 to 40 × 20.
  VXCustomPOIInfo styled;
  styled.id = 3;
  styled.x = kCentreX;
  styled.y = kCentreY;
  styled.iconCode = 33;
  styled.anchorX = 16;
  styled.anchorY = 32;
  std::optional<CustomPoiLayer::ScreenBox> box = layer->screenBox(styled, view);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->left, sx - 20);
  EXPECT_EQ(box->right, sx + 20);
  EXPECT_EQ(box->top, sy - 20);
  EXPECT_EQ(box->bottom, sy);
  // An icon the style lacks is drawn nowhere: a box of no size at the anchor.
  styled.iconCode = 34;
  box = layer->screenBox(styled, view);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->right - box->left, 0);
}

// The same pin at density 1 (32 points) and density 2 (16 points of 2 pixels): taps given
// in points, the pixel offsets halved at density 2, answer alike.
TEST_F(CustomPoiTapsTest, APinIsHitAtItsTopAndMissedBelowAtEveryDensity) {
  for (const float density : {1.0f, 2.0f}) {
    SCOPED_TRACE(density);
    useDensity(density);
    layer->deleteCustomPOI(2);
    VXCustomPOIInfo place = pin(2, static_cast<uint32_t>(32 / density), 16, 31);
    layer->addCustomPOI(place);
    const auto at = [&](double pixelsDown, double radius) {
      return tap(centreX(), centreY() + pixelsDown / density, radius);
    };
    EXPECT_EQ(at(-19, 32), 2) << "the disc";
    EXPECT_EQ(at(-30, 32), 2) << "the top of the picture";
    EXPECT_EQ(at(6, 32), 0) << "below the pin";
    EXPECT_EQ(at(-29, 5), 0) << "inside, 14 px from the centre";
    EXPECT_EQ(at(-29, 32), 2);
    EXPECT_EQ(at(-33, 32), 0) << "above the picture";
    EXPECT_EQ(tap(centreX() + 17 / density, centreY() - 15 / density, 32), 0) << "right of it";
  }
}

// The anchor names a pixel of the image the layer made the texture from: a picture drawn at
// another size than the image moves its anchor with it. A texture the layer did not make keeps
// the anchor as a pixel of the drawn picture.
TEST_F(CustomPoiTapsTest, TheAnchorMovesWithThePictureDrawnAtAnotherSizeThanItsImage) {
  useDensity(2.0f);
  const int64_t sx = 256;
  const int64_t sy = 256;
  const struct {
    const char* what;
    int32_t imageSide;  // pixels of the kept image, 0 for a texture the layer did not make
    uint32_t points;
    CustomPoiLayer::ScreenBox box;
  } cases[] = {
      {"32-pixel image of 16 points", 32, 16, {sx - 16, sy - 31, sx + 16, sy + 1}},
      {"32-pixel image of 32 points", 32, 32, {sx - 32, sy - 62, sx + 32, sy + 2}},
      {"64-pixel image of 16 points", 64, 16, {sx - 8, sy - 15, sx + 24, sy + 17}},
      {"texture of the host's", 0, 32, {sx - 16, sy - 31, sx + 48, sy + 33}},
  };
  uint32_t name = 100;
  for (const auto& c : cases) {
    ++name;
    VXCustomPOIInfo place = pin(c.imageSide != 0 ? 2 : 3, c.points, 16, 31);
    if (c.imageSide != 0) {
      OwnIcon icon;
      icon.texture = TextureRecord{name, c.imageSide, c.imageSide};
      ASSERT_TRUE(layer->addOwnIconPOI(place, std::move(icon))) << c.what;
    } else {
      place.texture = name;
      ASSERT_TRUE(layer->addCustomPOI(place)) << c.what;
    }
    const std::optional<CustomPoiLayer::ScreenBox> box = layer->screenBox(place, view);
    ASSERT_TRUE(box) << c.what;
    EXPECT_EQ(box->left, c.box.left) << c.what;
    EXPECT_EQ(box->top, c.box.top) << c.what;
    EXPECT_EQ(box->right, c.box.right) << c.what;
    EXPECT_EQ(box->bottom, c.box.bottom) << c.what;
    layer->deleteCustomPOI(place.id);
  }
}

TEST_F(CustomPoiTapsTest, TheNearestCentreWinsAndTheFirstIdOnATie) {
  VXCustomPOIInfo low = pin(2, 32, 16, 16);
  VXCustomPOIInfo twin = pin(9, 32, 16, 16);
  VXCustomPOIInfo shifted = pin(5, 32, 6, 16);  // centre 10 px right
  layer->addCustomPOI(twin);
  layer->addCustomPOI(shifted);
  layer->addCustomPOI(low);
  EXPECT_EQ(tap(centreX(), centreY(), 32), 2);
  EXPECT_EQ(tap(centreX() + 9, centreY(), 32), 5);
  // Ids order as unsigned numbers: a negative id comes after every positive one.
  VXCustomPOIInfo negative = pin(-4, 32, 16, 16);
  layer->addCustomPOI(negative);
  layer->deleteCustomPOI(2);
  EXPECT_EQ(tap(centreX(), centreY(), 32), 9);
}

TEST_F(CustomPoiTapsTest, HostileTapsAndPlacesFindNothingWrong) {
  VXCustomPOIInfo place = pin(2, 32, 16, 16);
  layer->addCustomPOI(place);
  const struct {
    double x, y, radius;
    int32_t id;
  } taps[] = {
      {kNaN, 256, 32, 0},  {256, kNaN, 32, 0},  {kInf, 256, 32, 0},   {256, -kInf, 32, 0},
      {1e30, 1e30, 32, 0}, {-1e30, 256, 32, 0}, {260, 256, 0, 0},     {256, 256, 0, 2},
      {256, 256, -1, 0},   {256, 256, kNaN, 0}, {256, 256, -kInf, 0}, {260, 256, 1e30, 2},
      {300, 256, 1e30, 0}, {256, 256, kInf, 2},
  };
  for (const auto& t : taps) {
    EXPECT_EQ(tap(t.x, t.y, t.radius), t.id) << t.x << " " << t.y << " " << t.radius;
  }

  // Places nowhere on a screen, or with sizes and anchors far beyond any picture, never
  // answer a tap they are not drawn under.
  layer->deleteCustomPOI(2);
  const VXCustomPOIInfo hostile[] = {
      [] {
        VXCustomPOIInfo p;
        p.x = kNaN;
        return p;
      }(),
      [] {
        VXCustomPOIInfo p;
        p.x = 1e30;
        p.y = -1e30;
        return p;
      }(),
      [] {
        VXCustomPOIInfo p;
        p.x = kCentreX;
        p.y = kInf;
        return p;
      }(),
  };
  int32_t id = 10;
  for (VXCustomPOIInfo p : hostile) {
    p.id = id++;
    p.ownTexture = 1;
    p.textureWidth = p.textureHeight = 32;
    layer->addCustomPOI(p);
    EXPECT_FALSE(layer->screenBox(p, view)) << p.id;
  }
  for (const auto& t : taps) {
    EXPECT_EQ(tap(t.x, t.y, t.radius), 0) << t.x << " " << t.y << " " << t.radius;
  }
  EXPECT_EQ(tap(0, 0, 1e30), 0);
  EXPECT_EQ(tap(INT_MAX, INT_MIN, 1e30), 0);

  VXCustomPOIInfo huge = pin(20, 1000000, INT_MAX, INT_MIN);
  const std::optional<CustomPoiLayer::ScreenBox> box = layer->screenBox(huge, view);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->right - box->left, 1000000);
  EXPECT_EQ(box->left, 256 - int64_t{INT_MAX});
  EXPECT_EQ(box->top, 256 - int64_t{INT_MIN});
  layer->addCustomPOI(huge);
  EXPECT_EQ(tap(256, 256, 1e30), 0);
}

TEST_F(CustomPoiTapsTest, OneHundredThousandPlacesAnswerTheOneUnderTheTap) {
  for (int32_t id = 2; id < 100002; ++id) {
    VXCustomPOIInfo place = pin(id, 32, 16, 16);
    place.x = kCentreX + 1000.0 + id;
    layer->addCustomPOI(place);
  }
  VXCustomPOIInfo target = pin(200000, 32, 16, 31);
  layer->addCustomPOI(target);
  EXPECT_EQ(tap(centreX(), centreY() - 19, 32), 200000);
  EXPECT_EQ(tap(centreX(), centreY() + 6, 32), 0);
}

TEST_F(CustomPoiTapsTest, AnEmptyLayerOrACameraMovedAwayFindsNothing) {
  EXPECT_EQ(tap(256, 256, 32), 0);
  VXCustomPOIInfo place = pin(2, 32, 16, 16);
  layer->addCustomPOI(place);
  ASSERT_EQ(tap(centreX(), centreY(), 32), 2);
  VXViewState moved = view;
  moved.centerX += 10000.0;
  VXCustomPOIInfo found;
  EXPECT_FALSE(layer->getCustomPOI(moved, centreX(), centreY(), 32, found));
}

}  // namespace
