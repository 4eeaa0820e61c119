// The renderer's crossing picture over the map on the surfaceless GL thread: nothing switches
// it on, so a frame's call draws nothing and leaves the draw state as it found it.

#include <gtest/gtest.h>

#include "shared/vxcc/render/passes/VisualAdviceRenderer.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/ShaderProgramsGLTest.h"

namespace {

class VisualAdviceRendererGLTest : public ShaderProgramsGLTest {};

TEST_F(VisualAdviceRendererGLTest, MapPictureIsOffAndDrawsNothing) {
  VXViewState view;
  view.viewportWidth = 64;
  view.viewportHeight = 64;
  VisualAdviceRenderer renderer(nullptr, nullptr, &view, "advice/");
  EXPECT_FALSE(renderer.enabled());
  EXPECT_EQ(renderer.scale(), 1.0f);
  EXPECT_EQ(renderer.path(), "advice/");
  onGL([&] {
    DrawTarget target(64, 64, {1, 2, 3, 255});
    const MatrixStack& matrices = ShaderLibrary::instance().matrices();
    renderer.draw(view);
    EXPECT_EQ(pixelAt(target.read(), 32, 32), (RGBA{1, 2, 3, 255}));
    EXPECT_EQ(matrices.depth(kMatrixModelView), 1u);
    EXPECT_EQ(matrices.depth(kMatrixProjection), 1u);
  });
}

}  // namespace
