#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/render/resources/StyleImages.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/ShaderProgramsGLTest.h"

// A street name shown as a pop-up with the kit's own images: one plate behind the name and
// the marker image at the road.
namespace {

constexpr int kSide = 200;
constexpr int kFontIndex = 4;
constexpr RGBA kClear = {0, 0, 0, 255};

RGBA bytesOf(const GLColor& colour) {
  const auto byte = [](float component) {
    return static_cast<uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  return {byte(colour.r), byte(colour.g), byte(colour.b), 255};
}

bool near(const RGBA& a, const RGBA& b) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])) > 8) {
      return false;
    }
  }
  return true;
}

// Label pixels from the viewport centre, y up, through a y-down overlay projection.
Matrix4 overlayProjection() {
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  stack.ortho(-kSide / 2, kSide / 2, kSide / 2, -kSide / 2, -1.0f, 1.0f);
  return stack.top(kMatrixProjection);
}

class KitPopupLabelsGLTest : public ShaderProgramsGLTest {
 protected:
  void releaseOnGLThread() override { images.releaseImageTextures(StyleImages::setOf(style)); }

  StyleCollection style;
  StyleImages images;
};

TEST_F(KitPopupLabelsGLTest, DayStyleDrawsOnePlateAndTheMarkerImage) {
  const std::string folder = std::string(YPK_BUILT_STYLES) + "DayStyle/";
  style.prepareLoad(0, folder, folder + "daystyle.json", 1, 1);
  ASSERT_TRUE(style.load());
  const auto content = style.snapshot();
  // A motorway: its names show as pop-ups.
  const auto road = content->find(false, 9, 17);
  ASSERT_NE(road, nullptr);
  const VXPopupStyle& popup = road->text.popup;
  ASSERT_TRUE(popup.enabled);
  ASSERT_NE(popup.texture, nullptr);
  const RGBA plateColour = bytesOf(popup.outlineColor.value);
  const RGBA markerColour = bytesOf(content->navigation.positionMarker.headingColor.value);
  ASSERT_FALSE(near(plateColour, markerColour));

  onGL([&] {
    images.loadStyleImages(style, StyleImages::setOf(style));
    images.updateStyleTextureIds(style);
    const uint32_t marker = images.styleTextureIds().poiPopup;
    ASSERT_NE(marker, 0u);
    ASSERT_NE(popup.texture->texture.name, 0u);

    VXEngineState::instance().labelCapHeights[kFontIndex] = 10;
    VXViewState view;
    view.viewportWidth = kSide;
    view.viewportHeight = kSide;
    MatrixStack& matrices = ShaderLibrary::instance().matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.loadIdentity();
    matrices.ortho(-kSide / 2, kSide / 2, -kSide / 2, kSide / 2, -100.0f, 100.0f);
    matrices.matrixMode(kMatrixModelView);

    TextLabel label;
    label.kind = TextLabel::kPopupStreet;
    label.fontIndex = kFontIndex;
    label.width = 100.0f;
    label.background = popup.texture->texture;
    label.markerTexture = marker;
    std::mutex mutex;
    RoadLabels labels(RoadLabels::kPopupObject, mutex);
    labels.placer().beginPass(view, overlayProjection(), false);
    labels.candidates().add(label);
    labels.placeCandidates(view, LabelFontMap{}, 0, 0.0, false);
    ASSERT_EQ(labels.obstacles().placedBoxes.size(), 1u);
    DrawTarget target(kSide, kSide, kClear);
    labels.draw();
    const platform::RGBAImage image = target.read();
    const auto at = [&image](int x, int y) { return pixelAt(image, kSide / 2 + x, kSide / 2 + y); };

    // The plate's body spans x −12.5 … 92.5 around y 24 (caps beyond): along its middle it
    // is one plate of the image's fill, not pieces of an atlas.
    for (int x = -8; x <= 88; x += 4) {
      EXPECT_TRUE(near(at(x, 24), plateColour)) << x;
    }
    // The marker square (x −12 … 12, y −9 … 15) shows the marker image in its colour.
    int markerPixels = 0;
    for (int y = -9; y < 11; ++y) {
      for (int x = -11; x < 12; ++x) {
        markerPixels += near(at(x, y), markerColour) ? 1 : 0;
      }
    }
    EXPECT_GT(markerPixels, 60);
  });
}

}  // namespace
