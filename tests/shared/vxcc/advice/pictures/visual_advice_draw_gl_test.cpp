// Crossing pictures drawn with GL on the surfaceless GL thread, against their raster.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"
#include "shared/vxcc/advice/pictures/VisualAdviceStyle.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/ShaderProgramsGLTest.h"

namespace {

constexpr int kSide = 512;

VisualAdviceStyle colouredStyle() {
  VisualAdviceStyle style;
  style.setDefaults(2.0f);
  style.allowedColor = GLColor{0.0f, 1.0f, 0.0f, 1.0f};
  style.forbiddenColor = GLColor{1.0f, 0.0f, 0.0f, 1.0f};
  style.routeColor = GLColor{0.0f, 0.0f, 1.0f, 1.0f};
  style.backgroundColor = GLColor{1.0f, 1.0f, 1.0f, 1.0f};
  return style;
}

VXCrossingDescriptor crossing(int32_t type, float angle, std::vector<float> allowed,
                              std::vector<float> forbidden) {
  VXCrossingDescriptor d;
  d.crossingType = type;
  d.routeAngle = angle;
  d.allowedRoutesAngles = std::move(allowed);
  d.forbiddenRoutesAngles = std::move(forbidden);
  return d;
}

RGBA rasterPixel(const std::vector<uint8_t>& raster, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * kSide + x) * 4;
  return {raster[i], raster[i + 1], raster[i + 2], raster[i + 3]};
}

class VisualAdviceDrawGLTest : public ShaderProgramsGLTest {};

// Every drawn pixel has the raster's colour at its place or next to it: GL and the raster
// differ only along edges.
TEST_F(VisualAdviceDrawGLTest, DrawMatchesTheRasterUpToEdges) {
  const VXCrossingDescriptor crossings[] = {
      crossing(0, 90.0f, {0.0f}, {180.0f}),
      crossing(1, 45.0f, {0.0f, 135.0f}, {}),
      crossing(2, 0.0f, {}, {}),
  };
  for (const VXCrossingDescriptor& descriptor : crossings) {
    VisualAdviceStyle style = colouredStyle();
    VisualAdviceGeometry geometry(descriptor, style);
    const std::vector<uint8_t> raster = geometry.rasterize(style, 0);
    ASSERT_EQ(raster.size(), static_cast<std::size_t>(kSide) * kSide * 4);
    platform::RGBAImage drawn;
    onGL([&] {
      DrawTarget target(kSide, kSide, {0, 0, 0, 255});
      glDisable(GL_BLEND);
      MatrixStack& matrices = ShaderLibrary::instance().matrices();
      matrices.matrixMode(kMatrixProjection);
      matrices.loadIdentity();
      matrices.ortho(-kSide / 2, kSide / 2, -kSide / 2, kSide / 2, -1.0f, 1.0f);
      matrices.matrixMode(kMatrixModelView);
      matrices.loadIdentity();
      geometry.draw();
      drawn = target.read();
    });
    ASSERT_EQ(drawn.width, kSide);
    // The raster rounds vertices to whole pixels: where the rims of two fans cross, a sliver
    // thinner than a pixel may show in one and not in the other.
    const auto near = [&](int x, int y, int reach) {
      const RGBA colour = pixelAt(drawn, x, y);
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide &&
              rasterPixel(raster, nx, ny) == colour) {
            return true;
          }
        }
      }
      return false;
    };
    int beyondOne = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        if (!near(x, y, 1)) {
          ++beyondOne;
        }
      }
    }
    EXPECT_LE(beyondOne, 4) << "type " << descriptor.crossingType;
    // The junction's streets are where the raster has them.
    const int junction = kSide / 2 + static_cast<int>(geometry.verticalOffset());
    if (descriptor.crossingType == 0) {
      EXPECT_EQ(pixelAt(drawn, kSide / 2 + 70, junction), (RGBA{0, 255, 0, 255}));
      EXPECT_EQ(pixelAt(drawn, kSide / 2 - 70, junction), (RGBA{255, 0, 0, 255}));
    }
  }
}

TEST_F(VisualAdviceDrawGLTest, UnbuiltGeometryDrawsNothing) {
  onGL([] {
    DrawTarget target(16, 16, {1, 2, 3, 255});
    VisualAdviceGeometry(colouredStyle()).draw();
    EXPECT_EQ(pixelAt(target.read(), 8, 8), (RGBA{1, 2, 3, 255}));
  });
}

}  // namespace
