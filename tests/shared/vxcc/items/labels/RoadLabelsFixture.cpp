/*
 * Builds the road-label fixture. SetUp zeroes the process-wide cap-height table, creates one
 * DejaVu TextureFont against a driver stub, and stores it in fonts under kFontId while keeping a
 * raw pointer in font. setView rewrites the view state and the shader library's shared projection,
 * then restarts a placement pass for both the popup and the label object with overlayProjection.
 * Because SetUp calls setView, each test starts with fresh matrices and passes over 400 × 480.
 */
#include "tests/shared/vxcc/items/labels/RoadLabelsFixture.h"

#include "shared/vxcc/style/gl/GLDriverInfo.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"

namespace {

// The atlas side without asking a driver: the tests run without a context.
class NoContextDriver : public GLDriverInfo {
 public:
  int maxTextureSize() const override { return 2048; }
};

}  // namespace

void RoadLabelsFixture::SetUp() {
  VXEngineState::instance().labelCapHeights.fill(0);
  // Static, so the driver outlives any font that keeps a reference to it.
  static const NoContextDriver driver;
  auto dejaVu =
      std::make_unique<TextureFont>(std::vector<std::string>{bundleFont("DejaVuSans.ttf")}, true,
                                    1.0f, kFontId, 20.0f, 1, driver);
  // The raw pointer stays valid after the move, because moving the unique_ptr into fonts does not
  // move the font itself.
  font = dejaVu.get();
  fonts.emplace(kFontId, std::move(dejaVu));
  setView(400, 480);
}

Matrix4 RoadLabelsFixture::overlayProjection() const {
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  // Bottom and top are given as +height/2 and -height/2, the reverse of setView's order, which
  // flips y downward; integer halving means a width of 401 gives ±200.
  stack.ortho(-static_cast<float>(view.viewportWidth / 2),
              static_cast<float>(view.viewportWidth / 2),
              static_cast<float>(view.viewportHeight / 2),
              -static_cast<float>(view.viewportHeight / 2), -1.0f, 1.0f);
  return stack.top(kMatrixProjection);
}

void RoadLabelsFixture::setView(int width, int height, float density) {
  view.viewportWidth = width;
  view.viewportHeight = height;
  view.density = density;
  view.scale = 1.0f;
  view.centerX = 0.0;
  view.centerY = 0.0;
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  // Projection here has y up and a depth of ±100. The mode is left at model-view so later matrix
  // calls change model-view, not this projection.
  matrices.ortho(-static_cast<float>(width / 2), static_cast<float>(width / 2),
                 -static_cast<float>(height / 2), static_cast<float>(height / 2), -100.0f, 100.0f);
  matrices.matrixMode(kMatrixModelView);
  // Both passes start here, so calling setView again restarts them over the new viewport.
  popup.placer().beginPass(view, overlayProjection(), false);
  labels.placer().beginPass(view, overlayProjection(), false);
}

TextLabel RoadLabelsFixture::candidate(int32_t kind, const std::string& text, int32_t x, int32_t y,
                                       float width) {
  TextLabel label;
  label.name = text;
  label.text = text;
  label.kind = kind;
  label.fontIndex = kFontId;
  label.width = width;
  label.screenX = x;
  label.screenY = y;
  label.background.name = kBackground;
  label.markerTexture = kMarker;
  return label;
}

void RoadLabelsFixture::setCapHeight(int32_t value) {
  // The value is cast to uint32_t, so a negative value wraps, for example -1 becomes 4294967295.
  VXEngineState::instance().labelCapHeights[kFontId] = static_cast<uint32_t>(value);
}
