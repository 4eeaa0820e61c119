#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"

class ThreadWorker;
struct Matrix4;
struct VXViewState;

// The steps a frame hands to the labels and the small passes drawn with them (icons, text,
// cluster badges, annotations, the sky, globe borders, debug points, the heading indicator
// and the crossing picture), in the order the frame calls them. The renderer holds at most
// one, set under its mutex, so it is never replaced while a frame runs; without one every
// step is skipped. All calls but dropLabelRecords come from the GL thread inside a frame;
// dropLabelRecords comes under the renderer mutex from the thread that clears the caches.
class FrameLabelPasses {
 public:
  virtual ~FrameLabelPasses() = default;

  // Before the tile passes: empties the frame's batches and per-frame tables and starts the
  // placers with the working view and the frame's projection.
  virtual void beginMapPass(const VXViewState& view, const Matrix4& projection, bool view3D,
                            bool popupStreetNames) = 0;
  // Posts the layout jobs that run beside the tile passes; the frame waits for the worker
  // to drain once, after the tile passes, before any draw step below reads their results.
  // Pop-up street names are laid out on the GL thread inside this call.
  virtual void postJobs(ThreadWorker& worker, bool popupStreetNames) = 0;
  // Icon, text and badge batches; not called while pop-up street names are drawn.
  virtual void drawBatches(const VXViewState& view) = 0;
  virtual void drawAnnotations(const VXViewState& view, bool view3D) = 0;
  // The sky over the horizon of a tilted frame: viewport height, width and the bearing.
  virtual void drawSky(int height, int width, float angle) = 0;
  virtual void endMapPass() = 0;
  // True once after a font's glyph atlas ran full and was emptied: the frame drew with
  // glyphs that are gone, so another frame must follow.
  virtual bool takeAtlasReset() = 0;
  // After the join: this frame's layout is the one the next frame of the same view gives, as
  // no tile was left out and no name or badge is still coming, fading or moving.
  virtual bool layoutSettled() const { return true; }
  // Country borders over the globe, with the globe's projection current.
  virtual void drawGlobeBorders(const VXViewState& view) = 0;
  virtual void drawHeadingIndicator(const VXViewState& view, bool view3D) = 0;
  // One point per Mercator position, in the colour given, with the current matrices.
  virtual void drawPositionPoints(const std::vector<vec2<int32_t>>& points,
                                  const GLColor& colour) = 0;
  virtual void drawTrackerDebug() = 0;
  virtual void drawCrossingPicture(const VXViewState& view) = 0;
  // Every label record and the label buffer are dropped, so labels are laid out again.
  virtual void dropLabelRecords() = 0;
  // A style switch: the pop-up street names' frame state and remembered labels are emptied.
  // Under the renderer mutex.
  virtual void clearPopupRoadLabels() {}
};
