// Icons standing on the terrain: the billboard's size at the view centre's depth, its anchor
// on the ground point, perspective farther away, and points the camera cannot see.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/items/labels/TerrainHeightSource.h"
#include "shared/vxcc/render/terrain/TerrainBillboard.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

class FixedHeight : public TerrainHeightSource {
 public:
  explicit FixedHeight(float metres) : metres_(metres) {}
  float heightAt(int32_t, int32_t) const override { return metres_; }

 private:
  float metres_;
};

// A tilted 512 × 512 view at zoom 15 over (1,000,000, 2,000,000), clear of the ground by 110 m.
VXViewState tiltedView() {
  VXViewState view;
  view.viewportWidth = 512;
  view.viewportHeight = 512;
  view.centerX = 1000000.0;
  view.centerY = 2000000.0;
  view.setScale(std::pow(2.0f, 15.0f - 17.0f));
  CameraParameters& camera = view.camera[0];
  camera.tilt = 25.0f;
  camera.center = 0.3f;
  view.view3D = 1;
  view.elevationOffset = 110.0f;
  view.updateFrustum(false);
  return view;
}

// The frame's matrices as a terrain frame sets them.
TerrainBillboardFrame frameOf(const VXViewState& view) {
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  const CameraParameters& p = view.currentCamera();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  matrices.frustum(p.frustumLeft, p.frustumRight, p.frustumBottom, p.frustumTop, p.frustumNear,
                   p.frustumFar);
  view.loadModelView(true);
  const float pixels = view.density * view.scale;
  matrices.scale(pixels, pixels, pixels);
  matrices.translate(0.0f, 0.0f, -view.elevationOffset);
  TerrainBillboardFrame frame;
  EXPECT_TRUE(TerrainBillboardFrame::make(view, matrices.top(kMatrixModelView),
                                          matrices.top(kMatrixProjection), frame));
  return frame;
}

struct Window {
  float x;
  float y;
};

Window windowOf(const TerrainBillboardFrame& frame, const float* eye) {
  float window[3];
  EXPECT_TRUE(projectToScreen(eye, Matrix4::identity().data(), frame.projection.data(),
                              frame.viewport, window));
  return {window[0], window[1]};
}

TEST(TerrainBillboardTest, AtTheViewCentreTheIconKeepsItsPixelSizeWithItsAnchorOnTheGround) {
  const VXViewState view = tiltedView();
  const TerrainBillboardFrame frame = frameOf(view);
  // The ground at the clearance's height under the centre: where the camera looks.
  const FixedHeight heights(110.0f);
  TerrainBillboard billboard;
  ASSERT_TRUE(makeTerrainBillboard(frame, view, &heights, view.centerX, view.centerY, {40, 60},
                                   {20, 60}, billboard));
  EXPECT_EQ(billboard.height, 110.0f);
  const Window topLeft = windowOf(frame, &billboard.corners[0]);
  const Window topRight = windowOf(frame, &billboard.corners[3]);
  const Window bottomRight = windowOf(frame, &billboard.corners[6]);
  EXPECT_NEAR(topRight.x - topLeft.x, 40.0f, 0.5f);
  EXPECT_NEAR(topRight.y - bottomRight.y, 60.0f, 0.5f);
  // The anchor, the middle of the bottom edge, is the centre of the screen's projection of the
  // ground point; the icon rises above it.
  const float foot[3] = {0.0f, 0.0f, 110.0f};
  float ground[3];
  ASSERT_TRUE(projectToScreen(foot, frame.modelView.data(), frame.projection.data(), frame.viewport,
                              ground));
  EXPECT_NEAR((topLeft.x + topRight.x) / 2.0f, ground[0], 0.5f);
  EXPECT_NEAR(bottomRight.y, ground[1], 0.5f);
  EXPECT_GT(topLeft.y, ground[1]);
}

TEST(TerrainBillboardTest, FartherIconsAreSmallerAndDeeperAndUnseenPointsPlaceNothing) {
  const VXViewState view = tiltedView();
  const TerrainBillboardFrame frame = frameOf(view);
  const FixedHeight heights(0.0f);
  TerrainBillboard near;
  TerrainBillboard far;
  // Up the screen is north, lower Mercator y.
  ASSERT_TRUE(makeTerrainBillboard(frame, view, &heights, view.centerX, view.centerY + 200.0,
                                   {32, 32}, {16, 32}, near));
  ASSERT_TRUE(makeTerrainBillboard(frame, view, &heights, view.centerX, view.centerY - 800.0,
                                   {32, 32}, {16, 32}, far));
  EXPECT_GT(far.depth, near.depth);
  const float nearWidth = windowOf(frame, &near.corners[3]).x - windowOf(frame, &near.corners[0]).x;
  const float farWidth = windowOf(frame, &far.corners[3]).x - windowOf(frame, &far.corners[0]).x;
  EXPECT_LT(farWidth, nearWidth);
  EXPECT_GT(farWidth, 0.0f);

  TerrainBillboard unseen;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x;
    double y;
  } cases[] = {{view.centerX + 100000.0, view.centerY},
               {view.centerX, view.centerY + 100000.0},
               {nan, view.centerY},
               {view.centerX, std::numeric_limits<double>::infinity()}};
  for (const auto& point : cases) {
    EXPECT_FALSE(
        makeTerrainBillboard(frame, view, &heights, point.x, point.y, {32, 32}, {16, 32}, unseen))
        << point.x << " " << point.y;
  }
  // Without heights the icon stands at sea level.
  ASSERT_TRUE(makeTerrainBillboard(frame, view, nullptr, view.centerX, view.centerY, {32, 32},
                                   {16, 32}, unseen));
  EXPECT_EQ(unseen.height, 0.0f);
}

TEST(TerrainBillboardTest, AViewWithoutAreaPlacesNothing) {
  VXViewState view = tiltedView();
  view.viewportWidth = 0;
  TerrainBillboardFrame frame;
  EXPECT_FALSE(TerrainBillboardFrame::make(view, Matrix4::identity(), Matrix4::identity(), frame));
}

}  // namespace
