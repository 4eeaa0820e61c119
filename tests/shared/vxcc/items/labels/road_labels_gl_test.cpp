/*
 * Draws one road label with a red plate texture and a blue marker texture through RoadLabels on
 * the GL thread, once for each object mode. It then reads the 200 × 200 target back and samples
 * pixels relative to its centre. The label is a pop-up street name whose font index has no font,
 * so only the plate can appear, plus the marker in the pop-up object. The shared matrix stack and
 * the engine's cap-height table are set inside the GL callback before placement.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/ShaderProgramsGLTest.h"

// Label backgrounds and pop-up markers drawn on the surfaceless GL thread.
namespace {

constexpr int kSide = 200;
constexpr RGBA kClear = {0, 0, 0, 255};
constexpr RGBA kRed = {255, 0, 0, 255};
constexpr RGBA kBlue = {0, 0, 255, 255};

// One-colour 2 × 2 texture with nearest filtering and clamped edges, so every sampled texel is
// exactly the colour; the caller deletes it.
GLuint solidTexture(RGBA colour) {
  const std::vector<uint8_t> pixels = {
      colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3],
      colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return texture;
}

// Label pixels from the viewport centre, y up, through a y-down overlay projection.
Matrix4 overlayProjection() {
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  stack.ortho(-kSide / 2, kSide / 2, kSide / 2, -kSide / 2, -1.0f, 1.0f);
  return stack.top(kMatrixProjection);
}

class RoadLabelsGLTest : public ShaderProgramsGLTest {};

TEST_F(RoadLabelsGLTest, DrawsPlatesAndOnlyThePopupObjectsMarkers) {
  onGL([] {
    // Cap height 8 for index 4, the label's font index, gives the plate its height without a
    // loaded font.
    VXEngineState::instance().labelCapHeights[4] = 8;
    const GLuint plate = solidTexture(kRed);
    const GLuint marker = solidTexture(kBlue);
    VXViewState view;
    view.viewportWidth = kSide;
    view.viewportHeight = kSide;
    MatrixStack& matrices = ShaderLibrary::instance().matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.loadIdentity();
    // A y-up orthographic view 200 units wide, centred on the origin, so label pixels are sampled
    // as offsets from the target's centre.
    matrices.ortho(-kSide / 2, kSide / 2, -kSide / 2, kSide / 2, -100.0f, 100.0f);
    matrices.matrixMode(kMatrixModelView);

    // A street name without its font: its plate and marker still show.
    TextLabel label;
    label.kind = TextLabel::kPopupStreet;
    label.fontIndex = 4;
    label.width = 60.0f;
    label.background.name = plate;
    label.markerTexture = marker;
    const LabelFontMap noFonts;

    for (const int32_t mode : {RoadLabels::kPopupObject, RoadLabels::kLabelObject}) {
      std::mutex mutex;
      RoadLabels road(mode, mutex);
      road.placer().beginPass(view, overlayProjection(), false);
      road.candidates().add(label);
      // Placed with an empty font map; the single recorded box shows that the label was placed
      // anyway.
      road.placeCandidates(view, noFonts, 0, 0.0, false);
      ASSERT_EQ(road.obstacles().placedBoxes.size(), 1u);
      DrawTarget target(kSide, kSide, kClear);
      road.draw();
      const platform::RGBAImage image = target.read();
      const auto at = [&image](float x, float y) {
        return pixelAt(image, kSide / 2 + static_cast<int>(x), kSide / 2 + static_cast<int>(y));
      };
      if (mode == RoadLabels::kPopupObject) {
        // Plate body around (x − 10 + 30, y + 24), marker square around the anchor.
        EXPECT_EQ(at(40, 24), kRed);
        EXPECT_EQ(at(-14, 24), kRed);
        EXPECT_EQ(at(0, 0), kBlue);
        EXPECT_EQ(at(0, 40), kClear);
        EXPECT_EQ(at(-40, 0), kClear);
      } else {
        // Centred on the anchor, 25 points to each side plus caps; no marker.
        EXPECT_EQ(at(0, 0), kRed);
        EXPECT_EQ(at(-34, -30), kClear);
        EXPECT_EQ(at(0, 15), kClear);
      }
    }
    glDeleteTextures(1, &plate);
    glDeleteTextures(1, &marker);
  });
}

}  // namespace
