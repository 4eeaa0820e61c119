#pragma once

#include <GLES2/gl2.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/overlays/trail/TrailSegment.h"

class StyleCollection;
class TileRenderBuilder;
struct VXViewState;

// What the trail reads of the renderer for one frame's draw: the frame's working view, its
// integer zoom, the tile render builder and style that pedestrian drawings are built with,
// and the renderer's scene-changed byte, raised by every draw.
struct TrailDrawContext {
  const VXViewState* view = nullptr;
  int zoom = 0;
  TileRenderBuilder* builder = nullptr;
  StyleCollection* style = nullptr;
  std::atomic<uint8_t>* sceneChanged = nullptr;
};

// The positions the user has passed, drawn as a line, as dots or, in pedestrian mode, as a
// smoothed polyline styled like the map's footways. Positions come from any thread; the GL
// thread draws. The mutex guards the segments, the drawing type, colour and size; it is
// taken before the tile render builder's locks and never inside them.
class PedestrianTrail {
 public:
  static constexpr int kMaxSmoothing = 10;
  static constexpr int kLineMode = 3;
  static constexpr int kDotMode = 0;
  // A segment closes at this many points; the next one starts with its last point.
  static constexpr std::size_t kMaxSegmentPoints = 2001;
  // The feature type whose style draws the pedestrian trail.
  static constexpr int kTrailFeatureType = 12;

  PedestrianTrail() = default;
  // The dot texture goes to the engine's list of GL names when no context is current.
  ~PedestrianTrail();
  PedestrianTrail(const PedestrianTrail&) = delete;
  PedestrianTrail& operator=(const PedestrianTrail&) = delete;

  // addPosition while logging is on.
  void logPosition(double x, double y);
  // Appends a Mercator position. The same position again adds nothing; one farther than
  // the gap from the last point starts a new segment; a position in line with the last two
  // within 100 units replaces the last point. Positions that are not finite are ignored.
  void addPosition(double x, double y);
  // GL thread, once a frame: logs `position` (x, y) when given and logging is on, then
  // draws when shown and raises the scene-changed byte. `pass` is the frame's 3D state.
  void renderFrame(const TrailDrawContext& context, int pass, const double* position);
  void draw(const TrailDrawContext& context, int pass);
  // Closes the last segment when it has points; `lock` 1 takes the mutex. Whether a
  // segment was started.
  bool startSegment(int lock);
  // Corner-cutting passes, 0..10: above 10 or negative becomes 10. A change marks every
  // segment's drawing for rebuild under the mutex.
  void setSmoothing(int level);
  // Drops every segment with its drawing; `lock` 1 takes the mutex, 0 means the caller
  // holds it.
  void clear(int lock);
  // The segment's pedestrian drawing is built again at its next draw.
  static void markSegmentDirty(TrailSegment& segment);
  // Every segment's, under the mutex.
  void markSegmentsDirty();

  // Type 0 draws a line, any other type dots; the colour is copied when given and the size
  // taken only from 1 to 10.
  void setType(int type, const float* colour, int size);
  void setLogging(bool on) { logging_.store(on ? 1 : 0, std::memory_order_relaxed); }
  void setShown(bool on) { shown_.store(on ? 1 : 0, std::memory_order_relaxed); }
  void setPedestrian(bool on) { pedestrian_.store(on ? 1 : 0, std::memory_order_relaxed); }
  bool logging() const { return logging_.load(std::memory_order_relaxed) != 0; }
  bool shown() const { return shown_.load(std::memory_order_relaxed) != 0; }
  bool pedestrian() const { return pedestrian_.load(std::memory_order_relaxed) != 0; }
  int smoothing();
  int lineMode();
  unsigned size();
  GLColor colour();

  std::mutex& mutex() { return mutex_; }
  // Under mutex().
  std::vector<TrailSegment> segments;
  // Mercator units; 0 or less never breaks the trail.
  float maxGap = 500.0f;

 private:
  void appendPoint(TrailSegment& segment, double x, double y, double step);
  void drawSegment(const TrailDrawContext& context, int pass, TrailSegment& segment);
  void drawPedestrian(const TrailDrawContext& context, int pass, TrailSegment& segment);
  void rebuildPedestrian(const TrailDrawContext& context, int pass, TrailSegment& segment);
  void drawStrip(const TrailDrawContext& context, TrailSegment& segment);
  void createSymbolTexture();

  std::mutex mutex_;
  // Under mutex_.
  int lineMode_ = kDotMode;
  GLColor colour_{0.0f, 0.0f, 0.0f, 1.0f};
  unsigned size_ = 10;
  int smoothing_ = 0;
  // The visible area relative to the segment being drawn: min x, min y, max x, max y.
  float viewBox_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<float> positions_;
  std::vector<float> texCoords_;
  std::vector<vec2<float>> points_;
  std::vector<vec2<float>> smoothed_;
  // Flags set by the interface thread and read by the frame.
  std::atomic<uint8_t> logging_{0};
  std::atomic<uint8_t> shown_{0};
  std::atomic<uint8_t> pedestrian_{0};
  // GL thread: the dot image, made at the first dot draw.
  GLuint symbolTexture_ = 0;
};
