/*
 * Adapts a MapLabelPasses to FrameLabelPasses by forwarding each step, with its arguments
 * unchanged, to the referenced passes. A subclass overrides a step to watch it, then calls this
 * forwarder or skips it.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/render/frame/FrameLabelPasses.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"

// The renderer's own label passes, lent without ownership, every step forwarded to them: a
// test or benchmark overrides the steps it watches or leaves out.
class ForwardingLabelPasses : public FrameLabelPasses {
 public:
  // Keeps only a reference, so the passes must outlive this object.
  explicit ForwardingLabelPasses(MapLabelPasses& passes) : passes_(passes) {}

  void beginMapPass(const VXViewState& view, const Matrix4& projection, bool view3D,
                    bool popupStreetNames) override {
    passes_.beginMapPass(view, projection, view3D, popupStreetNames);
  }
  void postJobs(ThreadWorker& worker, bool popupStreetNames) override {
    passes_.postJobs(worker, popupStreetNames);
  }
  void drawBatches(const VXViewState& view) override { passes_.drawBatches(view); }
  void drawAnnotations(const VXViewState& view, bool view3D) override {
    passes_.drawAnnotations(view, view3D);
  }
  void drawSky(int height, int width, float angle) override {
    passes_.drawSky(height, width, angle);
  }
  void endMapPass() override { passes_.endMapPass(); }
  bool takeAtlasReset() override { return passes_.takeAtlasReset(); }
  bool layoutSettled() const override { return passes_.layoutSettled(); }
  void drawGlobeBorders(const VXViewState& view) override { passes_.drawGlobeBorders(view); }
  void drawHeadingIndicator(const VXViewState& view, bool view3D) override {
    passes_.drawHeadingIndicator(view, view3D);
  }
  void drawPositionPoints(const std::vector<vec2<int32_t>>& points,
                          const GLColor& colour) override {
    passes_.drawPositionPoints(points, colour);
  }
  void drawTrackerDebug() override { passes_.drawTrackerDebug(); }
  void drawCrossingPicture(const VXViewState& view) override { passes_.drawCrossingPicture(view); }
  void dropLabelRecords() override { passes_.dropLabelRecords(); }
  void clearPopupRoadLabels() override { passes_.clearPopupRoadLabels(); }

 protected:
  // Protected so that a subclass's overrides can reach the passes directly.
  MapLabelPasses& passes_;
};
