#pragma once

#include <memory>

#include "TSMapsFramework/TSMaps/View/engine/TSMapBaseView.h"
#include "TSMapsFramework/TSMaps/View/gestures/TSMapGestureStep.h"
#include "TSMapsFramework/TSMaps/View/render/TSMapRendererViewDelegate.h"

namespace platform {
class DisplayTicker;
}

// Draws the engine's frames on demand. A display link (a DisplayTicker on the main loop)
// calls drawFrame, which hands the engine the viewport and the gesture movement gathered
// since the last frame, lets it draw, presents, reports a changed region and pauses the
// link; requestRender resumes it. Requests from gestures, settings and the engine's
// request-render callback so merge into one frame per refresh, and a still map costs
// nothing. Main thread only.
class TSMapRendererView : public TSMapBaseView {
 public:
  static std::shared_ptr<TSMapRendererView> create(const platform::Rect& frame);
  ~TSMapRendererView() override;
  const char* className() const override { return "TSMapRendererView"; }

  // Not owned: the delegate resets itself before it goes.
  TSMapRendererViewDelegate* renderingDelegate() const { return renderingDelegate_; }
  void setRenderingDelegate(TSMapRendererViewDelegate* delegate) { renderingDelegate_ = delegate; }

  // Frames are drawn and requests honoured only while set.
  bool enabledMapDrawing() const { return enabledMapDrawing_; }
  void setEnabledMapDrawing(bool enabled) { enabledMapDrawing_ = enabled; }

  // Pixels per point of the viewport: the main screen's scale at creation.
  float screenScale() const { return screenScale_; }
  void setScreenScale(float scale) { screenScale_ = scale; }

  // Movement gathered since the last frame: pan in points, scale multiplied, rotation in
  // degrees added.
  int panX() const { return panX_; }
  void setPanX(int pan) { panX_ = pan; }
  int panY() const { return panY_; }
  void setPanY(int pan) { panY_ = pan; }
  float scale() const { return scale_; }
  void setScale(float scale) { scale_ = scale; }
  float rotation() const { return rotation_; }
  void setRotation(float rotation) { rotation_ = rotation; }

  // The region and bearing of the last drawn frame.
  const TSCoordinateRegion& previousVisibleRegion() const { return previousVisibleRegion_; }
  void setPreviousVisibleRegion(const TSCoordinateRegion& region) {
    previousVisibleRegion_ = region;
  }
  float previousBearing() const { return previousBearing_; }
  void setPreviousBearing(float bearing) { previousBearing_ = bearing; }

  // The frame clock, null while cancelled; a new one runs until the next drawn frame.
  const platform::DisplayTicker* displayLink() const { return displayLink_.get(); }
  void reloadDisplayLink();
  void cancelDisplayLink();

  // One more frame at the next refresh, while drawing is enabled and a link exists;
  // otherwise the request is dropped.
  void requestRender();
  void requestRenderWithMapGestureInteraction(const TSMapGestureStep& step);

  // The frame operation of the display link.
  void drawFrame();
  // Whether the frame just drawn, showing `region`, moved the map.
  bool didMapRegionChangedFromRegion(const TSCoordinateRegion& region) const;
  // Stops the engine's position, zoom and rotation animations.
  void cancelAnimations();

 protected:
  explicit TSMapRendererView(const platform::Rect& frame);

 private:
  TSMapRendererViewDelegate* renderingDelegate_ = nullptr;
  bool enabledMapDrawing_ = true;
  float screenScale_ = 1;
  int panX_ = 0;
  int panY_ = 0;
  float scale_ = 1.0f;
  float rotation_ = 0;
  TSCoordinateRegion previousVisibleRegion_;
  float previousBearing_ = 0;
  std::unique_ptr<platform::DisplayTicker> displayLink_;
};
