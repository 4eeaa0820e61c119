#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// Terrain meshes drawn through drawTile on the surfaceless GL thread, looked at from above:
// the picture lies over the mesh's box the right way round, and shaded meshes tint it.
namespace {

constexpr int kSide = 64;
constexpr RGBA kBlack{0, 0, 0, 255};

// One GL thread and one set of programs for the cases.
class TerrainMeshGLTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl = startGLThread().release();
    if (gl != nullptr) {
      auto done = gl->run([] {
        ShaderSetup shaders{bundleShaderFolder()};
        ShaderLibrary::instance().init(shaders);
      });
      (void)done;
    }
  }
  static void TearDownTestSuite() {
    if (gl != nullptr) {
      auto done = gl->run([] { ShaderLibrary::instance().reset(); });
      (void)done;
    }
    delete gl;
    gl = nullptr;
  }

  template <typename Body>
  void onGL(Body body) {
    ASSERT_NE(gl, nullptr);
    auto done = gl->run([&] {
      ASSERT_NE(ShaderLibrary::instance().program(FixedPipeline), nullptr);
      ShaderLibrary::instance().useProgram(FixedPipeline);
      body();
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
    ASSERT_TRUE(done.ok()) << done.error();
  }

  static platform::GLThread* gl;
};

platform::GLThread* TerrainMeshGLTest::gl = nullptr;

// A flat view of density 1 and scale 1 centred on (1000, 1000), with the flat map's
// projection: screen units about the centre, y down.
VXViewState topView() {
  VXViewState view;
  view.centerX = 1000.0;
  view.centerY = 1000.0;
  view.viewportWidth = kSide;
  view.viewportHeight = kSide;
  view.scale = 1.0f;
  view.density = 1.0f;
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  matrices.ortho(-kSide / 2.0f, kSide / 2.0f, kSide / 2.0f, -kSide / 2.0f, -1000.0f, 1000.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
  return view;
}

// 2 × 2 texels: red, green in the first row; blue, white in the second.
unsigned quadrantTexture() {
  const std::vector<uint8_t> pixels{255, 0, 0,   255, 0,   255, 0,   255,
                                    0,   0, 255, 255, 255, 255, 255, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  uploadTexture(texture, 2, 2, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, pixels.data(), 1,
                0, 0, GL_NEAREST);
  return texture;
}

RGBA at(const platform::RGBAImage& image, int x, int y) {
  const auto p = image.pixel(x, y);
  return RGBA{p[0], p[1], p[2], p[3]};
}

bool near(const RGBA& a, const RGBA& b, int tolerance) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) {
      return false;
    }
  }
  return true;
}

TEST_F(TerrainMeshGLTest, ATileMeshDrapesItsPictureOverItsBox) {
  onGL([] {
    DrawTarget target(kSide, kSide, kBlack);
    const VXViewState view = topView();
    const unsigned texture = quadrantTexture();
    // The box 984..1016 fills the middle 32 pixels of the 64.
    MercatorBox box;
    box.minX = 984;
    box.minY = 984;
    box.maxX = 1016;
    box.maxY = 1016;
    RenderQueue mesh;
    float minimum = 100000.0f;
    float maximum = -100000.0f;
    TerrainRenderer::buildBoxMesh(nullptr, mesh, box, texture, false, 4, std::nullopt, minimum,
                                  maximum, 0.0f, false);
    EXPECT_EQ(TerrainRenderer::drawTile(view, false, mesh, box.minX, box.minY,
                                        TerrainRenderer::MeshBlend::kReplace, 0.0f),
              1);
    const platform::RGBAImage image = target.read();
    // Texture row 0 lies at the box's minimum y, which the flat map shows at the top.
    EXPECT_EQ(at(image, 20, 20), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 43, 20), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(at(image, 20, 43), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(image, 43, 43), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(at(image, 10, 10), kBlack);
    EXPECT_EQ(at(image, 53, 53), kBlack);

    // A queue without geometry draws nothing.
    RenderQueue empty;
    EXPECT_EQ(TerrainRenderer::drawTile(view, false, empty, 0, 0,
                                        TerrainRenderer::MeshBlend::kReplace, 0.0f),
              0);
    glDeleteTextures(1, &texture);
  });
}

TEST_F(TerrainMeshGLTest, AShadedMeshTintsItsPictureByTheGradient) {
  onGL([] {
    const std::vector<uint8_t> saved = MapRenderer::gradient();
    // Every height grey.
    MapRenderer::gradient().assign(4 * 8, 128);
    DrawTarget target(kSide, kSide, kBlack);
    const VXViewState view = topView();
    const std::vector<uint8_t> white(4 * 4, 255);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    uploadTexture(texture, 2, 2, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, white.data(), 1,
                  0, 0, GL_NEAREST);
    MercatorBox box;
    box.minX = 968;
    box.minY = 968;
    box.maxX = 1032;
    box.maxY = 1032;
    RenderQueue mesh;
    float minimum = 100000.0f;
    float maximum = -100000.0f;
    TerrainRenderer::buildBoxMesh(nullptr, mesh, box, texture, true, 4, std::nullopt, minimum,
                                  maximum, 6.0f, false);
    TerrainRenderer::drawTile(view, false, mesh, box.minX, box.minY,
                              TerrainRenderer::MeshBlend::kReplace, 0.0f);
    const platform::RGBAImage image = target.read();
    EXPECT_TRUE(near(at(image, 32, 32), RGBA{128, 128, 128, 255}, 2)) << int(at(image, 32, 32)[0]);
    MapRenderer::gradient() = saved;
    glDeleteTextures(1, &texture);
  });
}

}  // namespace
