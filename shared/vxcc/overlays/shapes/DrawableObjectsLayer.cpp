/*
 * Keeps the host's shapes as shared_ptr<const DrawableObject> in a mutex-guarded vector, ordered
 * bottom to top, and hit-tests and draws them. Each add checks visibility and input, then converts
 * coordinates to Mercator with the first point or the centre as origin. It sets bounds and outline
 * points, and either builds fill and outline queues through DrawableObjectGeometry or keeps a
 * dotted path for draw time. link() then marks the object ready and inserts it by id under the
 * lock. objectAtLocation copies the handles and walks them top down through hits(), while draw
 * holds the lock for its whole pass.
 */
#include "shared/vxcc/overlays/shapes/DrawableObjectsLayer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// World units of one unit of a circle's radius.
constexpr float kRadiusFactor = 1.192f;
// A polyline is hit within half of the widest of this and its lines' widths.
constexpr double kMinHitWidth = 30.0;

bool visibleAlpha(const GLColor& colour) {
  // Alpha is scaled to 0–255 and truncated, so anything below one step is invisible: 0.003 gives
  // 0.765, which truncates to 0.
  return saturatingTruncate(static_cast<double>(colour.a) * 255.0) != 0;
}

bool visibleLine(const GLColor& colour, int width) {
  // A width of 0 or above kMaxWidth hides the line as surely as a transparent colour.
  return visibleAlpha(colour) && width >= 1 && width <= DrawableObjectsLayer::kMaxWidth;
}

bool finite(const VXCoordinate& point) {
  return std::isfinite(point.latitude) && std::isfinite(point.longitude);
}

bool allFinite(const std::vector<VXCoordinate>& points) {
  return std::all_of(points.begin(), points.end(), finite);
}

vec2<double> world(const VXCoordinate& point) {
  // gpsToMercator takes longitude before latitude.
  return gpsToMercator(point.longitude, point.latitude);
}

vec2<float> relative(const DrawableObject& object, double x, double y) {
  return {static_cast<float>(x - object.originX), static_cast<float>(y - object.originY)};
}

// Takes a copy and repeats the first point so an outline returns to its start; an empty ring, such
// as a mask with no outer ring, stays empty.
std::vector<vec2<float>> closed(std::vector<vec2<float>> ring) {
  if (!ring.empty()) {
    ring.push_back(ring.front());
  }
  return ring;
}

// The shape's ring from its first point: origin, outline points and bounds.
void placePoints(DrawableObject& object, const std::vector<VXCoordinate>& points, bool growBounds) {
  // Reads front(), so callers must pass at least one point; its callers each check for two. The
  // origin is stored as float, so the first outline point is the first point's offset from that
  // rounded origin, near zero.
  const vec2<double> first = world(points.front());
  object.originX = static_cast<float>(first.x);
  object.originY = static_cast<float>(first.y);
  object.outlinePoints.reserve(points.size());
  for (const VXCoordinate& point : points) {
    const vec2<double> p = world(point);
    object.outlinePoints.push_back(relative(object, p.x, p.y));
    // A world mask skips this, its bounds coming from coverWorld instead.
    if (growBounds) {
      object.growBounds(p.x, p.y);
    }
  }
}

// Dashes need a length and a gap; anything else draws the outline solid.
bool dottedOutline(int dotLength, int dotSpacing) {
  // A length of 5 with a spacing of 0, or the reverse, draws solid.
  return dotLength > 0 && dotSpacing > 0;
}

void setOutline(DrawableObject& object, const GLColor& colour, int width, int dotLength,
                int dotSpacing) {
  object.outlineColour = colour;
  object.outlineWidth = width;
  // The dot fields are written only for a dotted outline.
  if (dottedOutline(dotLength, dotSpacing)) {
    object.dotLength = static_cast<float>(dotLength);
    object.dotSpacing = static_cast<float>(dotSpacing);
  }
}

// A mask scale that is not a number counts as none: the mask reaches the world's edges.
float finiteOrNone(float maskScale) {
  return std::isfinite(maskScale) ? maskScale : 0.0f;
}

// A circle object placed at its world centre; its rings are relative to that origin.
std::shared_ptr<DrawableObject> newCircle(int32_t id, const vec2<double>& centre,
                                          const GLColor& fill) {
  auto object = std::make_shared<DrawableObject>();
  object->id = id;
  object->kind = DrawableObject::kCircle;
  object->fillColour = fill;
  object->originX = static_cast<float>(centre.x);
  object->originY = static_cast<float>(centre.y);
  return object;
}

void boundCircle(DrawableObject& object, double centreX, double centreY, float radius) {
  // The radius is doubled, saturated to an int, then halved in integer arithmetic, so the box is
  // in whole units: r = 10.3 gives 20.6, then 20, then 10, a box of ±10 about the centre.
  const int32_t half = saturatingTruncate(2.0 * static_cast<double>(radius)) / 2;
  object.growBounds(centreX - half, centreY - half);
  object.growBounds(centreX + half, centreY + half);
}

double distanceToSegment(double px, double py, const vec2<float>& a, const vec2<float>& b) {
  const double ax = a.x;
  const double ay = a.y;
  const double bx = b.x;
  const double by = b.y;
  const double abx = bx - ax;
  const double aby = by - ay;
  // A zero-length segment has no direction, so the distance is to the point itself.
  if (abx == 0.0 && aby == 0.0) {
    return std::hypot(px - ax, py - ay);
  }
  // AB · BP > 0 means P lies beyond B, so B is the nearest point.
  if (abx * (px - bx) + aby * (py - by) > 0.0) {
    return std::hypot(px - bx, py - by);
  }
  // (P − A) · (−AB) > 0 means P lies before A, so A is the nearest point.
  if ((px - ax) * -abx + (py - ay) * -aby > 0.0) {
    return std::hypot(px - ax, py - ay);
  }
  // Otherwise this is the perpendicular distance, |AB × AP| / |AB|: A (0, 0), B (10, 0) and P (5,
  // 3) give |10 · 3 − 0 · 5| / 10 = 3.
  return std::abs(abx * (py - ay) - aby * (px - ax)) / std::hypot(abx, aby);
}

int insideRing(const std::vector<vec2<float>>& ring, double x, double y) {
  return pointInPolygonScan(static_cast<float>(x), static_cast<float>(y), ring.data(),
                            static_cast<int>(std::min<std::size_t>(ring.size(), INT32_MAX)));
}

// Half the widest of a polyline's built lines in pixels, at least 15 pixels, in Mercator units;
// -1 when the scale gives no distance.
double polylineTolerance(const DrawableObject& object, double scaleProduct, double density) {
  // The negated comparison rejects NaN as well as zero and negatives.
  if (!(scaleProduct > 0.0) || !std::isfinite(scaleProduct)) {
    return -1.0;
  }
  const double pixels = static_cast<double>(object.builtLineWidth) * density;
  // A width of 20 at density 2 is 40 pixels, above 30, so the tolerance is 20 / scaleProduct. A
  // width of 5 at density 1 falls back to 30, giving 15 / scaleProduct, and a non-finite pixel
  // width falls back to 30 too.
  const double width = std::isfinite(pixels) ? std::max(kMinHitWidth, pixels) : kMinHitWidth;
  return width * 0.5 / scaleProduct;
}

bool hits(const DrawableObject& object, int32_t x, int32_t y, double scaleProduct, double density) {
  // The tap in the object's own frame, in double to keep the offset's precision.
  const double px = x - static_cast<double>(object.originX);
  const double py = y - static_cast<double>(object.originY);
  if (object.kind != DrawableObject::kPolyline) {
    // Polygons, circles and masks are first rejected by their bounds.
    if (!object.boundsContain(x, y)) {
      return false;
    }
    const int inner = insideRing(object.outlinePoints, px, py);
    // With an outer ring, a point counts when the two ring tests differ, which places it between
    // them; without one, only the inner ring decides.
    return object.outerRing.empty() ? inner != 0
                                    : (inner ^ insideRing(object.outerRing, px, py)) != 0;
  }
  const double tolerance = polylineTolerance(object, scaleProduct, density);
  // A line's bounds have no width: a tap beside it counts within the tolerance.
  const double reach = std::ceil(tolerance);
  if (object.outlinePoints.size() < 2 || tolerance < 0.0 || x < object.minX - reach ||
      x > object.maxX + reach || y < object.minY - reach || y > object.maxY + reach) {
    return false;
  }
  // The first segment within tolerance decides; for 3 points, segments 0–1 and then 1–2 are tried.
  for (std::size_t i = 1; i < object.outlinePoints.size(); ++i) {
    if (distanceToSegment(px, py, object.outlinePoints[i - 1], object.outlinePoints[i]) <=
        tolerance) {
      return true;
    }
  }
  return false;
}

}  // namespace

int DrawableObjectsLayer::outlineSegments(int requested) {
  // 0 asks for the default, and other counts are clamped, so 10 or −5 give 36 and 20000 gives
  // 18000.
  return requested == 0 ? kDefaultSegments : std::clamp(requested, kMinSegments, kMaxSegments);
}

bool DrawableObjectsLayer::addPolygon(int32_t id, const std::vector<VXCoordinate>& points,
                                      const GLColor& fill, const GLColor& outline, int outlineWidth,
                                      int dotLength, int dotSpacing, int /*lineStyle*/) {
  const bool fillShown = visibleAlpha(fill);
  const bool outlineShown = visibleLine(outline, outlineWidth);
  // A shape needs a visible fill or outline; with neither, nothing is built or linked.
  if ((!fillShown && !outlineShown) || points.size() < 2 || !allFinite(points)) {
    return false;
  }
  auto object = std::make_shared<DrawableObject>();
  object->id = id;
  object->kind = DrawableObject::kPolygon;
  // An invisible fill is stored as transparent black.
  object->fillColour = fillShown ? fill : GLColor{0.0f, 0.0f, 0.0f, 0.0f};
  placePoints(*object, points, true);
  if (fillShown) {
    DrawableObjectGeometry::fillPolygon(object->fillQueue, object->outlinePoints, fill);
  }
  if (outlineShown) {
    setOutline(*object, outline, outlineWidth, dotLength, dotSpacing);
    // A dotted outline only keeps its closed path here, and its geometry is built at draw time for
    // the current scale; a solid one is built now.
    if (dottedOutline(dotLength, dotSpacing)) {
      object->dottedPath = closed(object->outlinePoints);
    } else {
      geometry_.buildLine(object->outlineQueue, closed(object->outlinePoints), outline,
                          outlineWidth);
    }
  }
  return link(std::move(object));
}

bool DrawableObjectsLayer::addMaskPolygon(int32_t id, const std::vector<VXCoordinate>& points,
                                          const GLColor& fill, const GLColor& outline,
                                          int outlineWidth, float maskScale, int dotLength,
                                          int dotSpacing, int /*lineStyle*/) {
  const bool fillShown = visibleAlpha(fill);
  const bool outlineShown = visibleLine(outline, outlineWidth);
  if ((!fillShown && !outlineShown) || points.size() < 2 || !allFinite(points)) {
    return false;
  }
  const float scale = finiteOrNone(maskScale);
  auto object = std::make_shared<DrawableObject>();
  object->id = id;
  object->kind = DrawableObject::kPolygon;
  object->fillColour = fillShown ? fill : GLColor{0.0f, 0.0f, 0.0f, 0.0f};
  // A visible mask without a scale shades the whole world outside the polygon.
  const bool worldMask = fillShown && scale == 0.0f;
  placePoints(*object, points, !worldMask);
  if (worldMask) {
    object->coverWorld();
  }
  // Any nonzero scale, negative ones included, builds an outer ring by scaling each point about
  // the points' mean. For example, the square (0, 0), (10, 0), (10, 10), (0, 10) has mean (5, 5),
  // and scale 2 gives (−5, −5), (15, −5), (15, 15), (−5, 15).
  if (scale != 0.0f) {
    double meanX = 0.0;
    double meanY = 0.0;
    for (const vec2<float>& p : object->outlinePoints) {
      meanX += p.x;
      meanY += p.y;
    }
    // The earlier check guarantees at least two points, so the divisor is never zero.
    meanX /= static_cast<double>(object->outlinePoints.size());
    meanY /= static_cast<double>(object->outlinePoints.size());
    object->outerRing.reserve(object->outlinePoints.size());
    for (const vec2<float>& p : object->outlinePoints) {
      const double x = meanX + scale * (p.x - meanX);
      const double y = meanY + scale * (p.y - meanY);
      object->outerRing.push_back({static_cast<float>(x), static_cast<float>(y)});
      // Bounds are in world units, so the origin is added back to the ring's relative point.
      object->growBounds(x + object->originX, y + object->originY);
    }
  }
  if (fillShown) {
    // An empty outer ring makes fillMask use the world's edge as the boundary.
    DrawableObjectGeometry::fillMask(object->fillQueue, object->outlinePoints, object->outerRing,
                                     object->originX, object->originY, true, fill);
  }
  if (outlineShown) {
    outlineRings(*object, outline, outlineWidth, dotLength, dotSpacing);
  }
  return link(std::move(object));
}

bool DrawableObjectsLayer::addCircle(int32_t id, const VXCoordinate& centre, float radius,
                                     int segments, const GLColor& fill, const GLColor& outline,
                                     int outlineWidth, int dotLength, int dotSpacing,
                                     int /*lineStyle*/) {
  const bool fillShown = visibleAlpha(fill);
  const bool outlineShown = visibleLine(outline, outlineWidth);
  if ((!fillShown && !outlineShown) || !(radius > 0.0f) || !std::isfinite(radius) ||
      !finite(centre)) {
    return false;
  }
  const vec2<double> c = world(centre);
  auto object = newCircle(id, c, fillShown ? fill : GLColor{0.0f, 0.0f, 0.0f, 0.0f});
  // Rings and bounds use this scaled radius.
  const float r = radius * kRadiusFactor;
  boundCircle(*object, c.x, c.y, r);
  // The hit test takes the fan's rim, whether or not the fill is drawn.
  std::vector<vec2<float>> rim = DrawableObjectGeometry::circleRim(r);
  // The hit-test ring keeps the rim's first kRimOutlinePoints points, dropping the last.
  rim.resize(DrawableObjectGeometry::kRimOutlinePoints);
  object->outlinePoints = std::move(rim);
  if (fillShown) {
    DrawableObjectGeometry::fillCircle(object->fillQueue, r, fill);
  }
  if (outlineShown) {
    setOutline(*object, outline, outlineWidth, dotLength, dotSpacing);
    // Closed, so the outline has n + 1 points and returns to its start.
    std::vector<vec2<float>> ring =
        DrawableObjectGeometry::circleRing(r, outlineSegments(segments), true);
    if (dottedOutline(dotLength, dotSpacing)) {
      object->dottedPath = std::move(ring);
    } else {
      geometry_.buildLine(object->outlineQueue, ring, outline, outlineWidth);
    }
  }
  return link(std::move(object));
}

bool DrawableObjectsLayer::addMaskCircle(int32_t id, const VXCoordinate& centre, float radius,
                                         int segments, const GLColor& fill, const GLColor& outline,
                                         int outlineWidth, float maskScale, int dotLength,
                                         int dotSpacing, int /*lineStyle*/) {
  const bool fillShown = visibleAlpha(fill);
  const bool outlineShown = visibleLine(outline, outlineWidth);
  if ((!fillShown && !outlineShown) || !(radius > 0.0f) || !std::isfinite(radius) ||
      !finite(centre)) {
    return false;
  }
  const vec2<double> c = world(centre);
  auto object = newCircle(id, c, fillShown ? fill : GLColor{0.0f, 0.0f, 0.0f, 0.0f});
  const float r = radius * kRadiusFactor;
  // An outer radius past the float range counts as none, like a scale of 0.
  float outer = std::abs(finiteOrNone(maskScale) * r);
  if (!std::isfinite(outer)) {
    outer = 0.0f;
  }
  const int n = outlineSegments(segments);
  // The rings are open, n points each; fillMask and outlineRings close them.
  object->outlinePoints = DrawableObjectGeometry::circleRing(r, n, false);
  if (outer == 0.0f) {
    object->coverWorld();
  } else {
    // The box takes the larger radius, so an outer ring scaled below 1 still leaves the inner
    // circle bounded.
    boundCircle(*object, c.x, c.y, std::max(r, outer));
    object->outerRing = DrawableObjectGeometry::circleRing(outer, n, false);
  }
  if (fillShown) {
    DrawableObjectGeometry::fillMask(object->fillQueue, object->outlinePoints, object->outerRing,
                                     object->originX, object->originY, false, fill);
  }
  if (outlineShown) {
    outlineRings(*object, outline, outlineWidth, dotLength, dotSpacing);
  }
  return link(std::move(object));
}

bool DrawableObjectsLayer::addPolyline(int32_t id, const std::vector<VXCoordinate>& points,
                                       const GLColor& line, int lineWidth,
                                       const GLColor& background, int backgroundWidth,
                                       int dotLength, int dotSpacing, int /*lineStyle*/) {
  const bool lineShown = visibleLine(line, lineWidth);
  const bool backgroundShown = visibleLine(background, backgroundWidth);
  if ((!lineShown && !backgroundShown) || points.size() < 2 || !allFinite(points)) {
    return false;
  }
  auto object = std::make_shared<DrawableObject>();
  object->id = id;
  object->kind = DrawableObject::kPolyline;
  placePoints(*object, points, true);
  // The line goes into fillQueue and the background into outlineQueue, and draw puts the outline
  // queue beneath.
  if (lineShown) {
    object->fillColour = line;
    object->lineWidth = lineWidth;
    geometry_.buildLine(object->fillQueue, object->outlinePoints, line, lineWidth);
    DrawableObjectGeometry::recordLineWidths(object->fillQueue, lineWidth);
  }
  // Without a background, the outline width stays 0.
  object->outlineWidth = 0;
  if (backgroundShown) {
    setOutline(*object, background, backgroundWidth, dotLength, dotSpacing);
    if (dottedOutline(dotLength, dotSpacing)) {
      object->dottedPath = object->outlinePoints;
    } else {
      geometry_.buildLine(object->outlineQueue, object->outlinePoints, background, backgroundWidth);
    }
  }
  // polylineTolerance reads this later; it holds the widest first built item of either queue, or 0
  // when neither built one.
  object->builtLineWidth = std::max(DrawableObjectGeometry::firstItemWidth(object->fillQueue),
                                    DrawableObjectGeometry::firstItemWidth(object->outlineQueue));
  return link(std::move(object));
}

void DrawableObjectsLayer::outlineRings(DrawableObject& object, const GLColor& colour, int width,
                                        int dotLength, int dotSpacing) {
  setOutline(object, colour, width, dotLength, dotSpacing);
  if (dottedOutline(dotLength, dotSpacing)) {
    // Both rings are dotted; with no outer ring, closed() leaves the second path empty.
    object.dottedPath = closed(object.outlinePoints);
    object.secondDottedPath = closed(object.outerRing);
    return;
  }
  // Both solid rings go into the same outline queue and are drawn together.
  geometry_.buildLine(object.outlineQueue, closed(object.outlinePoints), colour, width);
  if (!object.outerRing.empty()) {
    geometry_.buildLine(object.outlineQueue, closed(object.outerRing), colour, width);
  }
}

bool DrawableObjectsLayer::link(std::shared_ptr<DrawableObject> object) {
  // Set before the object becomes visible to readers under the lock.
  object->ready = true;
  std::lock_guard guard(mutex_);
  // Every link removes an earlier holder of the id, so at most one match exists.
  const auto found = std::find_if(objects_.begin(), objects_.end(),
                                  [&](const auto& held) { return held->id == object->id; });
  const bool replaced = found != objects_.end();
  if (replaced) {
    // Replacing removes the old entry and appends the new one, so a replaced shape also moves to
    // the top.
    objects_.erase(found);
  }
  // The newest shape lies on top of all others.
  objects_.push_back(std::move(object));
  return replaced;
}

bool DrawableObjectsLayer::remove(int32_t id) {
  std::lock_guard guard(mutex_);
  const auto found = std::find_if(objects_.begin(), objects_.end(),
                                  [&](const auto& held) { return held->id == id; });
  if (found == objects_.end()) {
    return false;
  }
  objects_.erase(found);
  return true;
}

void DrawableObjectsLayer::clear() {
  std::lock_guard guard(mutex_);
  objects_.clear();
}

int32_t DrawableObjectsLayer::objectAtLocation(double latitude, double longitude,
                                               double scaleProduct, double density) const {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    // A non-finite position yields 0, the same answer as no hit.
    return 0;
  }
  const vec2<double> p = gpsToMercator(longitude, latitude);
  // The tap is truncated to whole Mercator units before testing.
  const int32_t x = saturatingTruncate(p.x);
  const int32_t y = saturatingTruncate(p.y);
  // Objects never change once linked, so the walk runs on handles outside the lock.
  const std::vector<std::shared_ptr<const DrawableObject>> held = objects();
  // Walking from the back tests the newest, topmost shape first, and the first hit wins.
  for (auto object = held.rbegin(); object != held.rend(); ++object) {
    const DrawableObject& shape = **object;
    if (shape.ready && hits(shape, x, y, scaleProduct, density)) {
      return shape.id;
    }
  }
  return 0;
}

std::size_t DrawableObjectsLayer::size() const {
  std::lock_guard guard(mutex_);
  return objects_.size();
}

std::vector<std::shared_ptr<const DrawableObject>> DrawableObjectsLayer::objects() const {
  std::lock_guard guard(mutex_);
  // Returns a copy of the handles, so callers can iterate after the lock is released.
  return objects_;
}

void DrawableObjectsLayer::draw(const VXViewState& view, double /*x*/, double /*y*/,
                                bool view3D) const {
  // Held for the whole pass, so adds, removals and hit-test copies wait until drawing ends.
  std::lock_guard guard(mutex_);
  if (objects_.empty()) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  // Uses the fixed pipeline with texture and colour arrays off. Colour blends by source alpha,
  // while alpha accumulates as source plus destination times one minus source alpha.
  library.useProgram(FixedPipeline);
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Bounds have no line widths: the widest line may reach this far past them.
  const double margin =
      view.scale > 0.0f ? static_cast<double>(kMaxWidth) / static_cast<double>(view.scale) : 0.0;
  // Only the first visible area is tested.
  const MercatorBox& area = view.visibleAreas[0];
  for (const auto& held : objects_) {
    const DrawableObject& object = *held;
    if (!object.ready || object.maxX + margin < area.minX || object.minX - margin > area.maxX ||
        object.maxY + margin < area.minY || object.minY - margin > area.maxY) {
      continue;
    }
    const auto drawQueue = [&](RenderQueue& queue) {
      queue.draw(view, view3D, object.originX, object.originY, true, nullptr, true, true);
    };
    const auto drawDotted = [&] {
      if (!object.hasDottedOutline()) {
        return;
      }
      DottedOutline::Pattern pattern;
      pattern.paths[0] = &object.dottedPath;
      pattern.paths[1] = &object.secondDottedPath;
      pattern.dashLength = object.dotLength;
      pattern.gapLength = object.dotSpacing;
      pattern.width = static_cast<float>(object.outlineWidth);
      pattern.colour = object.outlineColour;
      // update receives the pattern and the current view scale before the dotted queue is drawn.
      object.dotted.update(pattern, view.scale);
      drawQueue(object.dotted.queue());
    };
    // A line lies on its background; a border on its fill, which would otherwise tint the
    // border's inner half.
    if (object.kind == DrawableObject::kPolyline) {
      drawQueue(object.outlineQueue);
      drawDotted();
      drawQueue(object.fillQueue);
    } else {
      drawQueue(object.fillQueue);
      drawQueue(object.outlineQueue);
      drawDotted();
    }
  }
  // The shader library's colour is left opaque white after the pass.
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
}
