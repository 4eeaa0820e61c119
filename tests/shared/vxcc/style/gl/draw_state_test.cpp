/*
 * Runs the shader library on a real GL context and checks when prepareDraw marks or sends
 * uniforms, both through each uniform's state (kUpToDate or kSendOnce) and through values read
 * back from GL. Each test works inside onGL and, apart from the no-program cases, first loads the
 * bundled shader folder with initLibrary, which returns 1 on success. The cases cover a matrix
 * that changed while another program was current, the texture-array flag, the smoothing program's
 * projection, entry points called with no programs loaded, and a dash-pattern uniform that has no
 * row yet.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

// The draw state: what prepareDraw sends, when, and what the entry points do without programs.
namespace {

using DrawStateTest = ShaderLibraryTest;

// Reads a 4 x 4 float uniform back by name. GL stores it column-major, so element 12 holds the x
// translation and element 0 the x scale.
std::array<float, 16> uniformMatrix(GLuint program, const char* name) {
  std::array<float, 16> values{};
  glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
  return values;
}

// SquareLine draws once, then SolidLine is current when the model-view matrix moves by 7 in x, so
// SquareLine's copy of the matrix is out of date when it becomes current again.
TEST_F(DrawStateTest, AProgramGetsTheMatrixItMissedOnceItIsUsed) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    library->useProgram(SquareLine);
    library->prepareDraw();
    library->useProgram(SolidLine);
    library->matrices().translate(7, 0, 0);
    library->prepareDraw();

    library->useProgram(SquareLine);
    opengl::IUniform* mvp = library->currentProgram()->uniform(kSlotMvpMatrix);
    ASSERT_NE(mvp, nullptr);
    // The uniform is not marked on the switch back, yet the next draw still sends the moved
    // matrix, as the check on element 12 shows.
    EXPECT_EQ(mvp->state, opengl::IUniform::kUpToDate);
    library->prepareDraw();
    EXPECT_EQ(mvp->state, opengl::IUniform::kUpToDate);
    const GLuint program = library->currentProgram()->program();
    EXPECT_FLOAT_EQ(uniformMatrix(program, "u_mvp_matrix")[12], 7.0f);
    // Nothing changed since: the next draw marks nothing.
    library->prepareDraw();
    EXPECT_EQ(mvp->state, opengl::IUniform::kUpToDate);
  });
}

// setClientState for the texture-coordinate array marks FixedPipeline's enable_s_texture flag only
// when the value changes. Setting the same value again after a draw leaves it kUpToDate, while the
// vertex attribute is still enabled and the uniform holds 1.
TEST_F(DrawStateTest, TextureArraySwitchMarksOnlyOnAChange) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    // The flag has no slot, so it is found by its GLSL name on FixedPipeline, whichever program is
    // current.
    opengl::IUniform* flag = library->program(FixedPipeline)->uniformNamed("enable_s_texture");
    ASSERT_NE(flag, nullptr);
    library->prepareDraw();
    EXPECT_EQ(flag->state, opengl::IUniform::kUpToDate);
    library->setClientState(kClientTexCoordArray, 1);
    EXPECT_EQ(flag->state, opengl::IUniform::kSendOnce);
    library->prepareDraw();
    library->setClientState(kClientTexCoordArray, 1);
    EXPECT_EQ(flag->state, opengl::IUniform::kUpToDate);
    GLint enabled = 0;
    glGetVertexAttribiv(kAttribTexCoord, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    GLint sent = 0;
    glGetUniformiv(library->program(FixedPipeline)->program(),
                   glGetUniformLocation(library->program(FixedPipeline)->program(),
                                        "enable_s_texture"),
                   &sent);
    EXPECT_EQ(sent, 1);
    // Unknown codes are ignored.
    library->setClientState(99, 1);
    library->setClientState(kClientTexCoordArray, 0);
    glGetVertexAttribiv(kAttribTexCoord, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
  });
}

// Fxaa has no MVP or colour slot and takes only the projection top. ortho(0, 10, 0, 20, -1, 1)
// gives element 0 = 2 / (10 - 0) = 0.2 and element 12 = -(10 + 0) / (10 - 0) = -1. The translate
// by 100 goes to the model-view matrix and must not appear.
TEST_F(DrawStateTest, SmoothingProgramReadsTheProjectionTop) {
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    ShaderProgram* smoothing = library->program(Fxaa);
    EXPECT_EQ(smoothing->uniform(kSlotMvpMatrix), nullptr);
    EXPECT_EQ(smoothing->uniform(kSlotColor), nullptr);
    MatrixStack& matrices = library->matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.ortho(0, 10, 0, 20, -1, 1);
    matrices.matrixMode(kMatrixModelView);
    matrices.translate(100, 0, 0);
    library->useProgram(Fxaa);
    library->prepareDraw();
    const auto projection = uniformMatrix(smoothing->program(), "u_proj_matrix");
    EXPECT_FLOAT_EQ(projection[0], 0.2f);
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
    // The uniform's data points straight at the projection stack's top, so a later ortho is seen
    // without copying.
    EXPECT_EQ(smoothing->uniform(kSlotProjMatrix)->data, matrices.top(kMatrixProjection).data());
  });
}

// Without loaded programs, useProgram, prepareDraw and setPointSize change nothing and raise no GL
// error. The point size stays at 1 and no program is current.
TEST_F(DrawStateTest, EntryPointsWithoutProgramsChangeNothing) {
  onGL([this] {
    capabilities = std::make_unique<GLCapabilities>(driver);
    library = std::make_unique<ShaderLibrary>(*capabilities);
    library->useProgram(3);
    library->prepareDraw();
    library->setPointSize(5);
    EXPECT_FLOAT_EQ(library->pointSize(), 1.0f);
    EXPECT_EQ(library->currentProgram(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    // After a good init, the out-of-range kinds -1, 10 and 12 leave FixedPipeline current.
    for (int kind : {-1, 10, 12}) {
      library->useProgram(kind);
      EXPECT_EQ(library->currentKind(), FixedPipeline) << kind;
    }
    library->setPointSize(5);
    EXPECT_FLOAT_EQ(library->pointSize(), 5.0f);

    // After a failed init, nothing is current again.
    const std::string missing = scratch / "nowhere/";
    // The second argument 1 makes init fail on the missing folder, returning 0. After that the
    // entry points behave as if no programs were loaded, and the point size reads 1 again.
    EXPECT_EQ(initLibrary(missing, 1), 0);
    library->useProgram(SolidLine);
    library->prepareDraw();
    library->setPointSize(9);
    EXPECT_FLOAT_EQ(library->pointSize(), 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  });
}

// With GL_OES_texture_float removed, DashedLine's pattern uniform starts with no data. A draw
// keeps it kSendOnce without raising a GL error. Once the atlas has a current row and is bound,
// the next draw sends it and marks it kUpToDate.
TEST_F(DrawStateTest, PatternHolderWithoutARowWaitsForIt) {
  driver.removedExtensions = {"GL_OES_texture_float"};
  onGL([this] {
    ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
    library->useProgram(DashedLine);
    opengl::IUniform* pattern = library->currentProgram()->uniform(kSlotDashPattern);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->data, nullptr);
    library->prepareDraw();
    EXPECT_EQ(pattern->state, opengl::IUniform::kSendOnce);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    library->dashAtlas()->setCurrentRow(9);
    library->dashAtlas()->bind();
    library->prepareDraw();
    EXPECT_EQ(pattern->state, opengl::IUniform::kUpToDate);
    float first[4] = {};
    const GLuint program = library->currentProgram()->program();
    glGetUniformfv(program, glGetUniformLocation(program, "u_dash_pattern[63]"), first);
    EXPECT_FLOAT_EQ(first[0], 2.0f);
  });
}

}  // namespace
