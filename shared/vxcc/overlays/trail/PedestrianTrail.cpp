/*
 * Records walked positions into TrailSegment stretches and draws them on the GL thread.
 * addPosition appends under mutex_, starting a new segment after a gap or when one is full, and
 * moves the last point instead of adding one when the walk runs straight. draw sets the GL state
 * and model-view once, culls segments against the first visible area and hands each one either to
 * a pedestrian RenderQueue, rebuilt when dirty, at another zoom or for another pass, or to a
 * triangle strip of a thick line or of textured dots. The scratch vectors and viewBox_ are reused
 * by every draw and are only touched under the mutex.
 */
#include "shared/vxcc/overlays/trail/PedestrianTrail.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/vxcc/base/projection/Planar.h"
#include "shared/vxcc/base/geometry/ThickPolyline.h"
#include "shared/vxcc/items/lines/PathText.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/overlays/trail/TrailSmoothing.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/state/FrameCounters.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/VXStyle.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// A position in line with the last two replaces the last point while it is this close.
constexpr double kStraightStep = 100.0;
// Radians around a straight angle within which three points count as in line.
constexpr float kStraightTolerance = 0.01f;
constexpr float kDefaultTrailWidth = 5.0f;
// Per-axis distance under which two offsets count as one point.
constexpr float kSamePoint = 1e-6f;
constexpr float kSmoothingMaxSegment = 20.0f;
constexpr float kSmoothingMinAngle = 15.0f;
constexpr float kSmoothingMaxAngle = 70.0f;
// Below this turn a three-point drawing that comes back to its start is a stub.
constexpr float kStubTurnRadians = 10.0f * std::numbers::pi_v<float> / 180.0f;
// The dot texture is 32 by 32 pixels, each sampled 4 by 4 times.
constexpr int kDotSide = 32;
constexpr int kDotSamples = 4;

bool samePoint(const vec2<float>& a, const vec2<float>& b) {
  return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

// Coverage of a disc filling the square, sampled four times per axis.
std::vector<uint8_t> discCoverage() {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(kDotSide * kDotSide));
  const float radius = kDotSide / 2.0f;
  for (int y = 0; y < kDotSide; ++y) {
    for (int x = 0; x < kDotSide; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kDotSamples; ++sy) {
        for (int sx = 0; sx < kDotSamples; ++sx) {
          // Samples sit at sub-pixel centres, shifted so the disc's centre is the square's centre.
          const float px = x + (sx + 0.5f) / kDotSamples - radius;
          const float py = y + (sy + 0.5f) / kDotSamples - radius;
          inside += px * px + py * py <= radius * radius ? 1 : 0;
        }
      }
      // Coverage scales to 0..255: all 16 samples inside give 255, 8 inside give 8 * 255 / 16 =
      // 127.
      pixels[static_cast<std::size_t>(y * kDotSide + x)] =
          static_cast<uint8_t>(inside * 255 / (kDotSamples * kDotSamples));
    }
  }
  return pixels;
}

bool meets(const TrailSegment& segment, const MercatorBox& area) {
  // An empty segment's box is inverted, so it is excluded outright; the overlap test counts
  // touching edges.
  return !segment.empty() && segment.minX <= area.maxX && area.minX <= segment.maxX &&
         segment.minY <= area.maxY && area.minY <= segment.maxY;
}

}  // namespace

PedestrianTrail::~PedestrianTrail() {
  deleteTextureOnGLThread(symbolTexture_);
}

void PedestrianTrail::logPosition(double x, double y) {
  if (logging()) {
    addPosition(x, y);
  }
}

void PedestrianTrail::addPosition(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    return;
  }
  std::lock_guard guard(mutex_);
  // The last segment with points gives the step's start, even when an empty segment has been
  // opened after it.
  const auto withPoints = std::find_if(segments.rbegin(), segments.rend(),
                                       [](const TrailSegment& s) { return !s.empty(); });
  // The trail's first point goes into the last segment, made when there is none.
  if (withPoints == segments.rend()) {
    if (segments.empty()) {
      segments.emplace_back();
    }
    segments.back().append(x, y);
    markSegmentDirty(segments.back());
  } else {
    const vec2<double> last = withPoints->point(withPoints->offsets.size() - 1);
    const double step = std::hypot(x - last.x, y - last.y);
    // The same position again adds nothing.
    if (step == 0.0) {
      return;
    }
    // startSegment(0) because the mutex is already held here; it adds nothing when the last
    // segment is still empty.
    if (maxGap > 0.0f && step > maxGap) {
      startSegment(0);
    }
    appendPoint(segments.back(), x, y, step);
  }
  const TrailSegment& current = segments.back();
  // Example: at 2001 points a new segment opens whose first point is the full one's 2001st.
  if (current.offsets.size() >= kMaxSegmentPoints) {
    // The walk goes on without a gap: the new segment starts where the full one ends.
    const vec2<double> joint = current.point(current.offsets.size() - 1);
    if (startSegment(0)) {
      segments.back().append(joint.x, joint.y);
    }
  }
}

void PedestrianTrail::appendPoint(TrailSegment& segment, double x, double y, double step) {
  const std::size_t n = segment.offsets.size();
  // Only short steps of a segment with three or more points are checked for running straight.
  if (n >= 3 && step < kStraightStep) {
    const vec2<float> next{static_cast<float>(x - segment.originX),
                           static_cast<float>(y - segment.originY)};
    const float angle = angleBetweenSegments(segment.offsets[n - 2], segment.offsets[n - 1], next);
    // An angle at the last point within the tolerance of pi means the walk went on in line, so the
    // last point moves instead of a new one being added.
    if (std::fabs(angle - std::numbers::pi_v<float>) <= kStraightTolerance) {
      segment.replaceLast(x, y);
      markSegmentDirty(segment);
      return;
    }
  }
  segment.append(x, y);
  markSegmentDirty(segment);
}

bool PedestrianTrail::startSegment(int lock) {
  // Any lock value other than 1 means the caller already holds the mutex.
  std::unique_lock guard(mutex_, std::defer_lock);
  if (lock == 1) {
    guard.lock();
  }
  // No new segment after an empty one, so the trail never ends in two empty segments.
  if (segments.empty() || segments.back().empty()) {
    return false;
  }
  segments.emplace_back();
  return true;
}

void PedestrianTrail::renderFrame(const TrailDrawContext& context, int pass,
                                  const double* position) {
  // The frame's position is logged before drawing, so it shows in this frame.
  if (logging() && position != nullptr) {
    addPosition(position[0], position[1]);
  }
  if (!shown()) {
    return;
  }
  draw(context, pass);
  if (context.sceneChanged != nullptr) {
    context.sceneChanged->store(1, std::memory_order_relaxed);
  }
}

void PedestrianTrail::draw(const TrailDrawContext& context, int pass) {
  if (context.view == nullptr) {
    return;
  }
  std::lock_guard guard(mutex_);
  if (segments.empty()) {
    return;
  }
  const VXViewState& view = *context.view;
  ShaderLibrary& library = ShaderLibrary::instance();
  // Client-side arrays are used below, so texture coordinates are switched off and no array buffer
  // may stay bound.
  library.setClientState(kClientTexCoordArray, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnable(GL_BLEND);
  library.setColor(colour_.r, colour_.g, colour_.b, colour_.a);
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(pass != 0);
  matrices.scaleUniform(view.density * view.scale);
  for (TrailSegment& segment : segments) {
    // Segments are culled against the first visible area only.
    if (meets(segment, view.visibleAreas[0])) {
      drawSegment(context, pass, segment);
    }
  }
  // The shared GL state is set back: no texture coordinates, point size and line width 1, white
  // colour.
  library.setClientState(kClientTexCoordArray, 0);
  matrices.pop();
  library.setPointSize(1.0f);
  glLineWidth(1.0f);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void PedestrianTrail::drawSegment(const TrailDrawContext& context, int pass,
                                  TrailSegment& segment) {
  if (pedestrian()) {
    drawPedestrian(context, pass, segment);
    return;
  }
  drawStrip(context, segment);
}

void PedestrianTrail::drawPedestrian(const TrailDrawContext& context, int pass,
                                     TrailSegment& segment) {
  if (segment.renderCache == nullptr) {
    segment.renderCache = std::make_unique<RenderQueue>();
  }
  RenderQueue& queue = *segment.renderCache;
  // A drawing built for another pass is rebuilt only when its queue has items in effect.
  const bool otherPass = segment.builtPass != pass && queue.hasItemsInEffect();
  if (queue.dirty != 0 || queue.styleZoom != context.zoom || otherPass) {
    rebuildPedestrian(context, pass, segment);
  }
  queue.draw(*context.view, pass != 0, segment.originX, segment.originY, true, nullptr, true, true);
}

void PedestrianTrail::rebuildPedestrian(const TrailDrawContext& context, int pass,
                                        TrailSegment& segment) {
  RenderQueue& queue = *segment.renderCache;
  queue.clear();
  queue.releaseGLBuffers();
  // The pass is recorded even when no builder or style is given and the queue stays empty.
  segment.builtPass = pass;
  if (context.builder == nullptr || context.style == nullptr) {
    return;
  }
  const VXViewState& view = *context.view;
  float width = kDefaultTrailWidth;
  // The zoom is clamped into the style lookup's 16-bit range; without a style record the width
  // stays 5.
  if (const auto record = context.style->findStyle(
          StyleCollection::StyleMap::Styles, kTrailFeatureType,
          static_cast<uint16_t>(std::clamp(context.zoom, 0, UINT16_MAX)))) {
    width = record->line.fillWidth;
  }
  // Example: width 5, density 2, scale 4 give 2.5, so the polyline is simplified with 1.25.
  const float tolerance = width * view.density / view.scale;
  points_.clear();
  // Consecutive points within kSamePoint are dropped before simplifying.
  for (const vec2<float>& p : segment.offsets) {
    if (points_.empty() || !samePoint(p, points_.back())) {
      points_.push_back(p);
    }
  }
  smoothed_.clear();
  simplifyPolyline(points_.data(), static_cast<int>(points_.size()), tolerance * 0.5f, smoothed_);
  // The swap leaves the simplified points as input in points_ while smoothed_ takes the output;
  // without smoothing smoothed_ keeps the simplified points.
  if (smoothing_ > 0 && smoothed_.size() >= 2) {
    points_.swap(smoothed_);
    smoothPolyline(smoothing_, points_.data(), points_.size(), smoothed_, kSmoothingMaxSegment,
                   kSmoothingMinAngle, kSmoothingMaxAngle);
  }
  // A three-point drawing that goes out and back to its start with a turn under 10 degrees keeps
  // only its first two points.
  if (smoothed_.size() == 3 && samePoint(smoothed_[0], smoothed_[2]) &&
      angleBetweenSegments(smoothed_[0], smoothed_[1], smoothed_[2]) < kStubTurnRadians) {
    smoothed_.resize(2);
  }
  if (smoothed_.size() >= 2) {
    PolylineDrawable::buildFromPoints(*context.builder, smoothed_, queue, view, kTrailFeatureType,
                                      0, true, nullptr);
  }
}

void PedestrianTrail::drawStrip(const TrailDrawContext& context, TrailSegment& segment) {
  const VXViewState& view = *context.view;
  // With a zero scale or density this is not finite, and nothing is drawn.
  const float unitsPerPixel = 1.0f / view.scale / view.density;
  if (!std::isfinite(unitsPerPixel)) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.push();
  // Offsets are relative to the segment origin; translating by origin minus view centre places
  // them in the view without passing large Mercator values through floats.
  matrices.translate(static_cast<float>(segment.originX - view.centerX),
                     static_cast<float>(segment.originY - view.centerY), 0.0f);
  const MercatorBox& area = view.visibleAreas[0];
  // The visible area in the segment's offset frame, for placeDots to place dots only where they
  // are seen.
  viewBox_[0] = static_cast<float>(area.minX - segment.originX);
  viewBox_[1] = static_cast<float>(area.minY - segment.originY);
  viewBox_[2] = static_cast<float>(area.maxX - segment.originX);
  viewBox_[3] = static_cast<float>(area.maxY - segment.originY);
  positions_.clear();
  texCoords_.clear();
  const bool dots = lineMode_ == kDotMode;
  if (dots) {
    // Example: size 10 at scale 4 spaces dots 5 units apart.
    const float spacing = 2.0f * static_cast<float>(size_) / view.scale;
    PathText::placeDots(segment.offsets, positions_, spacing, 0.0f, &texCoords_, viewBox_);
    if (symbolTexture_ == 0) {
      createSymbolTexture();
    }
    library.useProgram(FixedPipelineAlpha);
    glBindTexture(GL_TEXTURE_2D, symbolTexture_);
    library.setClientState(kClientTexCoordArray, 1);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, texCoords_.data());
  } else {
    // Half the size in pixels turned into units, never below 0.5; size 10 gives 5 pixels.
    const float halfWidth = std::max(0.5f, static_cast<float>(size_) * 0.5f * unitsPerPixel);
    std::vector<float>& unusedTexture = texCoords_;
    appendThickPolyline<float>(segment.offsets.data(), static_cast<int>(segment.offsets.size()),
                               positions_, unusedTexture, halfWidth, 1.0f, 0, nullptr);
    library.useProgram(FixedPipeline);
    library.setClientState(kClientTexCoordArray, 0);
  }
  // Two floats per vertex, so at least two vertices are needed for a strip.
  if (positions_.size() >= 4) {
    library.setClientState(kClientPositionArray, 1);
    library.setClientState(kClientColorArray, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions_.data());
    library.prepareDraw();
    const auto vertices = static_cast<GLsizei>(positions_.size() / 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
    FrameCounters& counters = FrameCounters::instance();
    counters.drawCalls.fetch_add(1, std::memory_order_relaxed);
    counters.elements.fetch_add(static_cast<uint64_t>(vertices), std::memory_order_relaxed);
  }
  // The dot branch switched to the alpha program; the plain one is restored.
  if (dots) {
    library.useProgram(FixedPipeline);
  }
  matrices.pop();
}

void PedestrianTrail::createSymbolTexture() {
  const std::vector<uint8_t> pixels = discCoverage();
  // An alpha-only texture, so the colour comes from setColor.
  glGenTextures(1, &symbolTexture_);
  uploadTexture(symbolTexture_, kDotSide, kDotSide,
                TextureFormat{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}, pixels.data(), 0, 1, 0, 0);
}

void PedestrianTrail::setSmoothing(int level) {
  // Example: -1 and 11 both become 10, 3 stays 3.
  const int bounded = level < 0 || level > kMaxSmoothing ? kMaxSmoothing : level;
  std::lock_guard guard(mutex_);
  // An unchanged level keeps every built drawing.
  if (bounded == smoothing_) {
    return;
  }
  smoothing_ = bounded;
  for (TrailSegment& segment : segments) {
    markSegmentDirty(segment);
  }
}

void PedestrianTrail::clear(int lock) {
  std::unique_lock guard(mutex_, std::defer_lock);
  if (lock == 1) {
    guard.lock();
  }
  // Each segment's render cache goes with it.
  segments.clear();
}

void PedestrianTrail::markSegmentDirty(TrailSegment& segment) {
  // A segment with no cache has never been drawn in pedestrian mode and is built at its first draw
  // anyway.
  if (segment.renderCache != nullptr) {
    segment.renderCache->dirty = 1;
  }
}

void PedestrianTrail::markSegmentsDirty() {
  std::lock_guard guard(mutex_);
  for (TrailSegment& segment : segments) {
    markSegmentDirty(segment);
  }
}

void PedestrianTrail::setType(int type, const float* colour, int size) {
  std::lock_guard guard(mutex_);
  // Type 0 selects kLineMode (3), any other type kDotMode (0).
  lineMode_ = type == 0 ? kLineMode : kDotMode;
  if (colour != nullptr) {
    colour_ = GLColor{colour[0], colour[1], colour[2], colour[3]};
  }
  // A size outside 1..10 keeps the previous one.
  if (size >= 1 && size <= 10) {
    size_ = static_cast<unsigned>(size);
  }
}

int PedestrianTrail::smoothing() {
  std::lock_guard guard(mutex_);
  return smoothing_;
}

int PedestrianTrail::lineMode() {
  std::lock_guard guard(mutex_);
  return lineMode_;
}

unsigned PedestrianTrail::size() {
  std::lock_guard guard(mutex_);
  return size_;
}

GLColor PedestrianTrail::colour() {
  std::lock_guard guard(mutex_);
  return colour_;
}
