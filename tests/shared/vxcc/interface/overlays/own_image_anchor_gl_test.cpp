// A place's own image off density 1: its anchor names a pixel of the image, wherever the image
// is drawn larger or smaller than it was made, so the drawn picture and its tap box cover the
// same pixels. Two ways a host sends images at screen scale 2: pixels whose size the engine
// turns into points (a 32-pixel image drawn 32 pixels), and a file named in a whole record with
// its size in points (a 32-pixel image drawn 64 pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/image/PNGWriter.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/interface/overlays/SolidSquare.h"

namespace {

constexpr double kLongitude = 7.4246;
constexpr double kLatitude = 43.7384;
constexpr int kImageSide = 32;
constexpr int kAnchorX = 16;
constexpr int kAnchorY = 31;
constexpr int32_t kArrayPlace = 2;
constexpr int32_t kFilePlace = 3;
constexpr int32_t kPin = 33;
// Colours no map style draws, one per place.
constexpr std::array<uint8_t, 4> kArrayColour{1, 254, 3, 255};
constexpr std::array<uint8_t, 4> kFileColour{254, 2, 253, 255};

struct PixelBox {
  int left = INT_MAX;
  int top = INT_MAX;
  int right = INT_MIN;  // inclusive
  int bottom = INT_MIN;
  bool empty() const { return left > right; }
};

// The pixels of the frame showing `colour`.
PixelBox boxOfColour(const platform::RGBAImage& image, const std::array<uint8_t, 4>& colour) {
  PixelBox box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto pixel = image.pixel(x, y);
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        same &= std::abs(static_cast<int>(pixel[c]) - static_cast<int>(colour[c])) <= 2;
      }
      if (same) {
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
      }
    }
  }
  return box;
}

class OwnImageAnchorTest : public MonacoEngineGLTest {
 protected:
  OwnImageAnchorTest()
      : MonacoEngineGLTest(MonacoEngineOptions{
            .worldTextures = false, .displayDensity = 2, .screenScale = 2.0f}) {}

  static CustomPoiLayer& layer() { return *renderer().customPlaces(); }

  static CustomPoiLayer::ScreenBox tapBoxOf(int32_t id) {
    VXCustomPOIInfo place;
    EXPECT_TRUE(layer().copyCustomPOI(id, place)) << id;
    const std::optional<CustomPoiLayer::ScreenBox> box =
        layer().screenBox(place, *VXEngineState::instance().viewState);
    EXPECT_TRUE(box.has_value()) << id;
    return box.value_or(CustomPoiLayer::ScreenBox{});
  }
};

TEST_F(OwnImageAnchorTest, DrawnPictureAndTapBoxCoverTheSamePixelsAtDensityTwo) {
  const std::filesystem::path png = monaco.scratch() / "marker.png";
  ASSERT_TRUE(platform::writePNG(png, solidSquareImage(kFileColour, kImageSide)).ok());
  const std::vector<uint8_t> pixels = solidSquarePixels(kArrayColour, kImageSide);
  // The second place 40 points east of the first, so neither picture reaches the other.
  const double fileLongitude = kLongitude + 0.0025;
  gl->run([&] {
    VX_SetViewPosition(kLongitude + 0.0012, kLatitude, 0, 0);
    VX_SetZoom(16.0f, 0, 0);
    ASSERT_EQ(
        VX_AddGPSUserPOIFromArray(kArrayPlace, pixels.data(), kLongitude, kLatitude, 5, kImageSide,
                                  kImageSide, kAnchorX, kAnchorY, 4, 0, "", VXAnimationInfo{}),
        1);
    VXCustomPOIInfo record;
    VX_GPSToMercator(fileLongitude, kLatitude, &record.x, &record.y);
    VX_AddCustomPOI(kFilePlace, record.x, record.y, kPin, 0, 0, "FFFFFF", 1, 5, 4, record);
    record.id = kFilePlace;
    record.iconCode = kPin;
    record.colorText = "FFFFFF";
    record.noCategoryIcon = 1;
    record.clusterClass = 5;
    record.minZoom = 4;
    record.anchorX = kAnchorX;
    record.anchorY = kAnchorY;
    record.ownTexture = 1;
    record.imagePath = png.string();
    record.textureWidth = kImageSide;
    record.textureHeight = kImageSide;
    ASSERT_EQ(VX_UpdateCustomPOI(kFilePlace, record), 1);
  });
  renderUntilComplete();
  render();
  const platform::RGBAImage frame = gl->run([this] {
                                        render();
                                        return target.value().readPixels().value();
                                      }).value();

  struct Case {
    int32_t id;
    double longitude;
    std::array<uint8_t, 4> colour;
    int drawnSide;  // pixels
  };
  // Pixels give a 16-point image drawn 32 pixels; the file's record says 32 points.
  for (const Case& c : {Case{kArrayPlace, kLongitude, kArrayColour, kImageSide},
                        Case{kFilePlace, fileLongitude, kFileColour, 2 * kImageSide}}) {
    SCOPED_TRACE(c.id);
    const CustomPoiLayer::ScreenBox box = tapBoxOf(c.id);
    double sx = 0.0;
    double sy = 0.0;
    VX_GPSToScreen(c.longitude, kLatitude, &sx, &sy);
    // The anchor pixel, scaled with the picture, stands on the place.
    const int scale = c.drawnSide / kImageSide;
    EXPECT_EQ(static_cast<int64_t>(sx * 2.0) - box.left, kAnchorX * scale);
    EXPECT_EQ(static_cast<int64_t>(sy * 2.0) - box.top, kAnchorY * scale);
    EXPECT_EQ(box.right - box.left, c.drawnSide);
    EXPECT_EQ(box.bottom - box.top, c.drawnSide);
    const PixelBox drawn = boxOfColour(frame, c.colour);
    ASSERT_FALSE(drawn.empty()) << "picture not drawn";
    EXPECT_NEAR(drawn.left, box.left, 1);
    EXPECT_NEAR(drawn.top, box.top, 1);
    EXPECT_NEAR(drawn.right + 1, box.right, 1);
    EXPECT_NEAR(drawn.bottom + 1, box.bottom, 1);

    // Taps in points, inside the drawn picture near its top and bottom, and just above it.
    const double middle = (drawn.left + drawn.right) / 2.0 / 2.0;
    VXCustomPOIInfo found;
    ASSERT_EQ(VX_GetCustomPOI(middle, (drawn.top + 2) / 2.0, 64.0, &found), 1);
    EXPECT_EQ(found.id, c.id);
    ASSERT_EQ(VX_GetCustomPOI(middle, (drawn.bottom - 2) / 2.0, 64.0, &found), 1);
    EXPECT_EQ(found.id, c.id);
    EXPECT_EQ(VX_GetCustomPOI(middle, (drawn.top - 6) / 2.0, 64.0, &found), 0);
    EXPECT_EQ(VX_GetCustomPOI(middle, (drawn.bottom + 6) / 2.0, 64.0, &found), 0);
  }
}

}  // namespace
