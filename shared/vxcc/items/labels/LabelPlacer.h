#pragma once

#include <array>
#include <cstdint>

#include "shared/vxcc/style/gl/Frustum.h"
#include "shared/vxcc/style/gl/Matrix4.h"

struct TextLabel;
struct VXViewState;

// The projection state of one label pass: anchors of label candidates go from the map to
// device pixels relative to the viewport centre (y down, as the overlay draws them), and a
// label counts as visible while any part of it may reach into the view.
class LabelPlacer {
 public:
  // Once per frame and pass, on the GL thread: keeps the viewport and the overlay projection,
  // and takes the projection and the view's map model-view (its y axis turned to point down)
  // for projecting anchors and for the frustum test.
  void beginPass(const VXViewState& view, const Matrix4& overlayProjection, bool view3D);

  // Fills the label's anchor, elevation and screen position. The anchor is Mercator x and the
  // negated Mercator y; with the frustum test an anchor outside the view's frustum gets
  // TextLabel::kOffScreen in both screen coordinates.
  void projectLabel(const VXViewState& view, double anchorX, double anchorY, TextLabel& label,
                    float elevation, bool frustumTest) const;

  // True while the label, its width and cap height with a 20-pixel margin, may reach into
  // the viewport.
  bool fitsInView(const TextLabel& label, const VXViewState& view) const;

  const std::array<int32_t, 4>& viewport() const { return viewport_; }
  const Matrix4& projection() const { return projection_; }
  const Matrix4& modelView() const { return modelView_; }
  const Matrix4& overlayProjection() const { return overlayProjection_; }

 private:
  std::array<int32_t, 4> viewport_{0, 0, 0, 0};
  Matrix4 projection_ = Matrix4::identity();
  Matrix4 modelView_ = Matrix4::identity();
  Matrix4 overlayProjection_ = Matrix4::identity();
  Frustum frustum_;
};
