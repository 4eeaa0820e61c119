// Globe borders drawn over the globe on the surfaceless GL thread: a border through the
// France-Spain border point lands where the globe's matrices put it, z mirrored.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/render/passes/GlobeBorders.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/render/BackgroundLayersGL.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

// The draw target is 128 px on each side.
constexpr int kSide = 128;
constexpr double kBorderLongitude = -1.78;
constexpr double kBorderLatitude = 43.37;

void appendWord(std::string& bytes, uint32_t word) {
  // Bytes are written low to high, which is little-endian order.
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((word >> shift) & 0xFF));
  }
}

// One polyline along the parallel through the border point, ten degrees either side.
std::string borderFile() {
  std::string bytes;
  // Three header words; the 21 matches the 21 points written below.
  appendWord(bytes, 1);
  appendWord(bytes, 0);
  appendWord(bytes, 21);
  // Steps 0 to 20 run from longitude -11.78 to 8.22, one degree apart.
  for (int step = 0; step <= 20; ++step) {
    const auto point =
        EarthSphere::lonLatToSpherePoint(kBorderLongitude - 10.0 + step, kBorderLatitude);
    for (const float value : point) {
      uint32_t word = 0;
      // memcpy carries the float's bit pattern into the word.
      std::memcpy(&word, &value, sizeof word);
      appendWord(bytes, word);
    }
  }
  return bytes;
}

// Window pixel (GL rows from the bottom) of a model point under the globe's matrices, with
// z mirrored as the border draw does.
std::array<int, 2> project(const EarthSphere& globe, const std::array<float, 3>& point) {
  // z is negated to match the border draw.
  const std::array<float, 4> model{point[0], point[1], -point[2], 1.0f};
  std::array<float, 4> eye{};
  std::array<float, 4> clip{};
  const auto& mv = globe.modelViewMatrix();
  const auto& p = globe.projectionMatrix();
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 4; ++k) {
      // The matrices are column-major: element (row, k) sits at k * 4 + row.
      eye[row] += mv[k * 4 + row] * model[k];
    }
  }
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 4; ++k) {
      clip[row] += p[k * 4 + row] * eye[k];
    }
  }
  // Maps normalised coordinates from -1..1 onto 0..128: for example, x = 0 lands on pixel 64.
  return {static_cast<int>(std::floor((clip[0] / clip[3] + 1.0f) / 2.0f * kSide)),
          static_cast<int>(std::floor((clip[1] / clip[3] + 1.0f) / 2.0f * kSide))};
}

class GlobeBordersGLTest : public ShaderProgramsGLTest {
 protected:
  void SetUp() override {
    ShaderProgramsGLTest::SetUp();
    // If the base set-up failed, the globe and borders are not built.
    if (HasFatalFailure()) {
      return;
    }
    // A level file filled with zero bytes, so the globe has texture data to load.
    writeWholeFile(scratch / "globeL0.tex", layerFileOf(1, 512 * 256 / 4, '\0'));
    // The globe reads both its data and its textures from the scratch folder.
    globe = std::make_unique<EarthSphere>(kSide, kSide, scratch.path() + "/", scratch.path() + "/",
                                          std::array<uint32_t, 3>{0x0000FF, 0x00FF00, 0xFFFFFF});
    // The borders file is looked up in the scratch folder, where each test writes borders.p3d.
    borders = std::make_unique<GlobeBorders>(scratch.path() + "/");
  }

  void releaseOnGLThread() override {
    if (globe != nullptr) {
      // The globe's GL resources are released on the GL thread, through this override.
      globe->releaseAll();
      globe.reset();
    }
  }

  // A globe frame over Europe with the sphere 60 px in radius, the borders drawn in red.
  platform::RGBAImage drawFrame() {
    return gl
        ->run([this] {
          // A white background, so red pixels can only come from the borders.
          DrawTarget target(kSide, kSide, {255, 255, 255, 255});
          MatrixStack& matrices = ShaderLibrary::instance().matrices();
          matrices.matrixMode(kMatrixProjection);
          matrices.loadIdentity();
          matrices.ortho(-kSide / 2.0f, kSide / 2.0f, kSide / 2.0f, -kSide / 2.0f, 50000000.0f,
                         -1.0f);
          matrices.matrixMode(kMatrixModelView);
          glEnable(GL_CULL_FACE);
          glFrontFace(GL_CCW);
          const vec2<double> centre = gpsToMercator(2.0, 46.0);
          // The scale 60 / kRadius gives the sphere a 60 px radius on screen.
          globe->draw({-kSide / 2.0f, -kSide / 2.0f, kSide / 2.0f, kSide / 2.0f}, centre.x,
                      centre.y, 60.0f / TextureLayer::kRadius, 0.0f, kSide, kSide);
          // Face culling stays off for the border lines.
          glDisable(GL_CULL_FACE);
          // The borders use the same model-view matrix that project() applies.
          borders->draw(GLColor{1.0f, 0.0f, 0.0f, 1.0f}, globe->modelViewMatrix());
          return target.read();
        })
        .value();
  }

  std::unique_ptr<EarthSphere> globe;
  std::unique_ptr<GlobeBorders> borders;
};

bool nearRed(const RGBA& pixel) {
  // Each channel may be off by up to 10.
  return std::abs(pixel[0] - 255) <= 10 && pixel[1] <= 10 && pixel[2] <= 10;
}

TEST_F(GlobeBordersGLTest, BorderPointIsDrawnWhereTheGlobeProjectsIt) {
  writeWholeFile(scratch / "borders.p3d", borderFile());
  const platform::RGBAImage image = drawFrame();
  const auto [x, y] =
      project(*globe, EarthSphere::lonLatToSpherePoint(kBorderLongitude, kBorderLatitude));
  // Keeps the 3 by 3 search inside the image horizontally.
  ASSERT_GT(x, 0);
  ASSERT_LT(x, kSide - 1);
  bool found = false;
  // Searches the 3 by 3 neighbourhood to allow for rounding in the projection.
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      found = found || nearRed(pixelAt(image, x + dx, y + dy));
    }
  }
  EXPECT_TRUE(found) << "at " << x << "," << y;
  // Nothing red away from the line, and the globe's water at its centre.
  int red = 0;
  for (int py = 0; py < kSide; ++py) {
    for (int px = 0; px < kSide; ++px) {
      if (nearRed(pixelAt(image, px, py))) {
        ++red;
        // Each red pixel must lie within 3 rows of the projected point.
        EXPECT_LE(std::abs(py - y), 3) << px << "," << py;
      }
    }
  }
  // More than 5 red pixels: a line was drawn, not a single stray point.
  EXPECT_GT(red, 5);
  // The centre pixel must be opaque blue, the globe's colour there.
  EXPECT_EQ(pixelAt(image, kSide / 2, kSide / 2), (RGBA{0, 0, 255, 255}));
}

TEST_F(GlobeBordersGLTest, WithoutAFileNothingIsDrawnAndTheNextFrameLoadsIt) {
  const platform::RGBAImage without = drawFrame();
  // The first frame finds no file and keeps no polylines.
  EXPECT_TRUE(borders->polylines().empty());
  writeWholeFile(scratch / "borders.p3d", borderFile());
  // The second frame loads the file written between the two frames.
  const platform::RGBAImage with = drawFrame();
  EXPECT_EQ(borders->polylines().size(), 1u);
  int changed = 0;
  for (std::size_t i = 0; i < with.pixels.size(); ++i) {
    // Counts the pixels that differ between the two frames.
    changed += with.pixels[i] != without.pixels[i] ? 1 : 0;
  }
  EXPECT_GT(changed, 0);
}

}  // namespace
