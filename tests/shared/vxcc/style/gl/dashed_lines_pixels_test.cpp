/*
 * Pixel tests for the dashed line programs and the textured square line program, drawn into a 256
 * x 256 target through a library the fixture builds on the GL thread. Each dashed case draws one
 * straight two-segment line along row 128 and reads the image back. It then reduces that row to
 * runs of lit and dark pixels, which expectPattern checks against the dash and gap lengths the
 * pattern row implies. Other cases compare atlas mode with the uniform mode, check when the
 * pattern uniform is resent, check atlas rows, periods and texture bindings, and check that a
 * textured strip repeats its two texels.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/LineShaderCodes.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

// Dashed (programs 8 and 9) and textured (program 5) lines, and the dash pattern store.
namespace {

constexpr int kSide = 256;
const RGBA kBlack = {0, 0, 0, 255};
constexpr float kRowY = 128.0f;
constexpr int kRows = 256;

// Runs of lit (not background) and dark pixels along row y from x0 to x1: (lit, length).
std::vector<std::pair<bool, int>> runsAlong(const platform::RGBAImage& image, int y, int x0,
                                            int x1) {
  std::vector<std::pair<bool, int>> runs;
  for (int x = x0; x < x1; ++x) {
    const bool lit = pixelAt(image, x, y) != kBlack;
    if (runs.empty() || runs.back().first != lit) {
      runs.emplace_back(lit, 0);
    }
    ++runs.back().second;
  }
  return runs;
}

std::string describe(const std::vector<std::pair<bool, int>>& runs) {
  std::string text;
  for (const auto& [lit, length] : runs) {
    text += (lit ? "+" : "-") + std::to_string(length) + " ";
  }
  return text;
}

// The inner runs (the first and last are cut by the line's ends) alternate lit for `on` and
// dark for `off` pixels, 1 px either way.
void expectPattern(const std::vector<std::pair<bool, int>>& runs, int on, int off) {
  // At least six runs, so that at least four inner runs are checked.
  ASSERT_GE(runs.size(), 6u) << describe(runs);
  for (std::size_t index = 1; index + 1 < runs.size(); ++index) {
    const auto& [lit, length] = runs[index];
    EXPECT_NEAR(length, lit ? on : off, 1) << "run " << index << ": " << describe(runs);
  }
}

class DashedLinesTest : public ShaderLibraryTest {
 protected:
  // A straight line from x = 24 to 232 of two segments, in the dashed program `kind` with the
  // pattern row `row`.
  void drawDashedRun(ShaderLibrary& lib, int kind, int row, float halfWidth, float outline) {
    lib.useProgram(kind);
    setUniform(lib, kSlotUniforms, {halfWidth, kJoinRound, kCapNone, kCapNone});
    setUniform(lib, kSlotScale, {1.0f});
    setUniform(lib, kSlotOutlineWidth, {outline});
    setUniform(lib, kSlotOutlineColor, {0.0f, 1.0f, 0.0f, 1.0f});
    // The second value places the row as a fraction of the kRows rows.
    setUniform(lib, kSlotDashSettings,
               {0.0f, static_cast<float>(row) / kRows, kCapNone, kCapNone});
    DashPatternAtlas* atlas = lib.dashAtlas();
    // Distances reduced modulo the period in model units: pattern period x line width.
    const float period = atlas->period(row) * 2.0f * (halfWidth + outline);
    std::vector<float> stream;
    std::vector<float> distances;
    // The two points gain the midpoint (128, 128), so the line has two segments.
    appendSegments(stream, &distances, {{24.0f, kRowY}, {232.0f, kRowY}},
                   SegmentEnds::FirstMarked);
    // Each start distance is reduced into [0, period), e.g. 104 with period 16 becomes 8.
    for (float& distance : distances) {
      distance -= period * std::floor(distance / period);
    }
    // The row is chosen and bound before the draw so the program samples that row.
    atlas->setCurrentRow(row);
    atlas->bind();
    drawSegmentStream(lib, stream, &distances);
  }

  platform::RGBAImage drawnRun(ShaderLibrary& lib, int kind, int row, float halfWidth,
                               float outline) {
    DrawTarget target(kSide, kSide, kBlack);
    usePixelProjection(lib, kSide, kSide);
    lib.setColor(1, 0, 0, 1);
    drawDashedRun(lib, kind, row, halfWidth, outline);
    return target.read();
  }
};

TEST_F(DashedLinesTest, BuiltInRowsGiveTheirDashesAndGaps) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    ASSERT_TRUE(library->dashAtlas()->atlasMode());
    // "1,1": one width on, one off; the line starts with a dash.
    auto runs = runsAlong(drawnRun(*library, DashedLine, 9, 4, 0), 128, 0, kSide);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_FALSE(runs[0].first);
    EXPECT_NEAR(runs[0].second, 24, 1) << describe(runs);
    // The first and last runs are dropped before the check because the line's ends cut them.
    expectPattern(std::vector(runs.begin() + 1, runs.end() - 1), 8, 8);
    // "1,2": one on, two off.
    runs = runsAlong(drawnRun(*library, DashedLine, 3, 4, 0), 128, 24, 232);
    expectPattern(runs, 8, 16);
    // With an outline of 1 the unit is 10 px, and the outline rims each dash.
    const auto outlined = drawnRun(*library, DashedLineOutline, 9, 4, 1);
    expectPattern(runsAlong(outlined, 128, 24, 232), 10, 10);
    int green = 0;
    for (int x = 24; x < 232; ++x) {
      green += pixelAt(outlined, x, 128) == RGBA{0, 255, 0, 255} ? 1 : 0;
    }
    // The outline must show as at least 16 green pixels along the row.
    EXPECT_GE(green, 16);
  });
}

TEST_F(DashedLinesTest, UniformModeDrawsTheSamePixels) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    const auto atlasImage = drawnRun(*library, DashedLine, 9, 4, 0);

    DriverStandIn narrow;
    narrow.removedExtensions = {"GL_OES_texture_float"};
    narrow.fragmentUniformVectors = 60;
    GLCapabilities uniformCapabilities(narrow);
    ShaderLibrary uniformLibrary(uniformCapabilities);
    ShaderSetup uniformSetup{bundleShaderFolder()};
    ASSERT_EQ(uniformLibrary.init(uniformSetup), 1);
    ASSERT_FALSE(uniformLibrary.dashAtlas()->atlasMode());
    ASSERT_EQ(uniformLibrary.dashAtlas()->width(), 30);
    const auto uniformImage = drawnRun(uniformLibrary, DashedLine, 9, 4, 0);
    int differing = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const RGBA a = pixelAt(atlasImage, x, y);
        const RGBA b = pixelAt(uniformImage, x, y);
        for (std::size_t channel = 0; channel < 4; ++channel) {
          // Channels may differ by 1 between the two modes.
          differing += std::abs(a[channel] - b[channel]) > 1 ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(differing, 0);
  });
}

TEST_F(DashedLinesTest, UniformModeSendsANewRowWithTheSameProgram) {
  // The driver is changed before initLibrary, which builds the capabilities from it.
  driver.removedExtensions = {"GL_OES_texture_float"};
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    DashPatternAtlas* atlas = library->dashAtlas();
    ASSERT_FALSE(atlas->atlasMode());
    DrawTarget target(kSide, kSide, kBlack);
    usePixelProjection(*library, kSide, kSide);
    library->setColor(1, 0, 0, 1);
    drawDashedRun(*library, DashedLine, 9, 4, 0);
    expectPattern(runsAlong(target.read(), 128, 24, 232), 8, 8);
    target.clear(kBlack);
    drawDashedRun(*library, DashedLine, 3, 4, 0);
    expectPattern(runsAlong(target.read(), 128, 24, 232), 8, 16);

    // A bind with neither a new row nor a new program sends nothing.
    opengl::IUniform* pattern = library->currentProgram()->uniform(kSlotDashPattern);
    ASSERT_NE(pattern, nullptr);
    // After the draw the pattern uniform is current; a bind with the same row and program must
    // leave it so.
    EXPECT_EQ(pattern->state, opengl::IUniform::kUpToDate);
    atlas->bind();
    EXPECT_EQ(pattern->state, opengl::IUniform::kUpToDate);
    // After another program, the row is sent again.
    library->useProgram(DashedLineOutline);
    atlas->bind();
    opengl::IUniform* outlined = library->currentProgram()->uniform(kSlotDashPattern);
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->state, opengl::IUniform::kSendOnce);
    EXPECT_EQ(outlined->data, atlas->rowTexels(3));
  });
}

TEST_F(DashedLinesTest, AtlasRowsAndTexturesOnFirstBind) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    DashPatternAtlas* atlas = library->dashAtlas();
    const float* row = atlas->rowTexels(9);
    EXPECT_EQ(std::vector<float>(row, row + 4), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<float>(row + 255 * 4, row + 256 * 4),
              (std::vector<float>{2, 1, 2, 3}));
    // Periods of the built-in rows in order; row 9 has period 2 and row 3 has period 3, which the
    // pixel checks above rely on.
    const float periods[] = {1, 2, 3, 3, 5, 3, 5, 7, 7, 2, 4, 10};
    for (int index = 0; index < DashPatternAtlas::kBuiltInRows; ++index) {
      EXPECT_FLOAT_EQ(atlas->period(index), periods[index]) << index;
    }
    // Row 12 holds no pattern yet, so its period reads 0.
    EXPECT_FLOAT_EQ(atlas->period(12), 0.0f);
    // No texture exists before the first bind.
    EXPECT_EQ(atlas->atlasTexture(), 0u);
    atlas->bind();
    ASSERT_NE(atlas->atlasTexture(), 0u);
    ASSERT_NE(atlas->periodTexture(), 0u);
    GLint active = 0;
    GLint bound = 0;
    // After bind, unit 0 is active with the atlas texture and unit 1 holds the period texture;
    // unit 0 is restored for the draws that follow.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), atlas->atlasTexture());
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), atlas->periodTexture());
    glActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(atlas->dirty());
  });
}

TEST_F(DashedLinesTest, TexturedStripRepeatsItsTextureAlongTheLine) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    DrawTarget target(kSide, kSide, kBlack);
    usePixelProjection(*library, kSide, kSide);
    // One red texel followed by one green texel.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    uploadTexture(texture, 2, 1, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, texels, 1, 0,
                  0, 0);
    library->useProgram(SquareLineTextured);
    library->setColor(1, 1, 1, 1);
    setUniform(*library, kSlotUniforms, {6.0f, 0.0f});
    setUniform(*library, kSlotScale, {1.0f});
    setUniform(*library, kSlotTiling, {1.0f, 1.0f});
    std::vector<float> strip;
    // An advance of 0.125 over 128 px reaches 16 repeats, 8 px each, so every texel covers about 4
    // px and gives 32 runs.
    appendStrip(strip, {{64.0f, kRowY}, {192.0f, kRowY}}, 16.0f / 128.0f);
    drawStripStream(*library, strip, true);
    const auto image = target.read();
    std::vector<std::pair<RGBA, int>> runs;
    for (int x = 64; x < 192; ++x) {
      const RGBA pixel = pixelAt(image, x, 128);
      const bool redOrGreen = pixel == RGBA{255, 0, 0, 255} || pixel == RGBA{0, 255, 0, 255};
      EXPECT_TRUE(redOrGreen) << x;
      if (runs.empty() || runs.back().first != pixel) {
        runs.emplace_back(pixel, 0);
      }
      ++runs.back().second;
    }
    EXPECT_EQ(runs.front().first, (RGBA{255, 0, 0, 255}));
    EXPECT_GE(runs.size(), 31u);
    for (const auto& run : runs) {
      EXPECT_NEAR(run.second, 4, 1);
    }
    glDeleteTextures(1, &texture);
  });
}

}  // namespace
