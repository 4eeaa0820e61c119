/*
 * Keeps the host's drawn shapes (polygons, masks, circles and polylines) in Mercator units
 * relative to an origin, and finds the topmost shape at a location. Each add method checks
 * colours, widths and coordinates, then builds an object with outline points, bounds, an optional
 * outer ring for masks, and dotted paths. link publishes the object under the mutex, replacing any
 * shape with the same id and putting the new one on top. objectAtLocation copies the handles and
 * walks them from newest to oldest. Closed shapes are tested with ring containment; polylines are
 * tested by distance to their segments.
 */
#include "shared/vxcc/overlays/DrawableObjectsLayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/vxcc/base/Mercator.h"
#include "shared/vxcc/base/SaturatingTruncate.h"
#include "shared/vxcc/base/geometry/PointInPolygon.h"

namespace {

// World units of one unit of a circle's radius.
constexpr float kRadiusFactor = 1.192f;
// The fill fan's rim: 71 points at this step, the first 70 of them the outline.
constexpr float kRimStep = 0.08975979f;
// kRimStep × 70 equals kTwoPi, so the 70 outline points go once round; the 71st step only advances
// the angle.
constexpr int kRimPoints = 71;
constexpr int kRimOutlinePoints = 70;
constexpr float kTwoPi = 6.2831853f;
// A polyline is hit within half of the widest of this and its lines' widths.
constexpr double kMinHitWidth = 30.0;

// Alpha is scaled to 0–255 and truncated, so an alpha below 1/255 counts as invisible: 0.003 gives
// 0.
bool visibleAlpha(const GLColor& colour) {
  return saturatingTruncate(static_cast<double>(colour.a) * 255.0) != 0;
}

// A line is shown only with a visible colour and a width from 1 to kMaxWidth.
bool visibleLine(const GLColor& colour, int width) {
  return visibleAlpha(colour) && width >= 1 && width <= DrawableObjectsLayer::kMaxWidth;
}

bool finite(const VXCoordinate& point) {
  return std::isfinite(point.latitude) && std::isfinite(point.longitude);
}

bool allFinite(const std::vector<VXCoordinate>& points) {
  return std::all_of(points.begin(), points.end(), finite);
}

// Mercator position of a coordinate; gpsToMercator takes longitude first.
vec2<double> world(const VXCoordinate& point) {
  return gpsToMercator(point.longitude, point.latitude);
}

vec2<float> relative(const DrawableObject& object, double x, double y) {
  return {static_cast<float>(x - object.originX), static_cast<float>(y - object.originY)};
}

// Appends the first point to close the ring; an empty ring stays empty.
std::vector<vec2<float>> closed(std::vector<vec2<float>> ring) {
  if (!ring.empty()) {
    ring.push_back(ring.front());
  }
  return ring;
}

// The shape's ring from its first point: origin, outline points and bounds.
void placePoints(DrawableObject& object, const std::vector<VXCoordinate>& points, bool growBounds) {
  const vec2<double> first = world(points.front());
  object.originX = static_cast<float>(first.x);
  object.originY = static_cast<float>(first.y);
  object.outlinePoints.reserve(points.size());
  for (const VXCoordinate& point : points) {
    const vec2<double> p = world(point);
    object.outlinePoints.push_back(relative(object, p.x, p.y));
    // A world mask skips this, because coverWorld sets its bounds instead.
    if (growBounds) {
      object.growBounds(p.x, p.y);
    }
  }
}

void setOutline(DrawableObject& object, const GLColor& colour, int width, int dotLength,
                int dotSpacing) {
  object.outlineColour = colour;
  object.outlineWidth = width;
  // Dot length and spacing are set only for a dotted outline; otherwise the object keeps its own
  // values.
  if (dotSpacing != 0) {
    object.dotLength = static_cast<float>(dotLength);
    object.dotSpacing = static_cast<float>(dotSpacing);
  }
}

// n points of a circle of radius r about the origin, at angles k × 2π / n.
std::vector<vec2<float>> circleRing(float radius, int segments, bool closeIt) {
  std::vector<vec2<float>> ring;
  const int count = closeIt ? segments + 1 : segments;
  ring.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    // With closeIt the extra point at k = n returns to the start: n = 4 and r = 2 give (2,0),
    // (0,2), (-2,0), (0,-2), then (2,0) again, up to rounding.
    const double angle = static_cast<double>(k) * 2.0 * M_PI / segments;
    ring.push_back({static_cast<float>(radius * std::cos(angle)),
                    static_cast<float>(radius * std::sin(angle))});
  }
  return ring;
}

// The fill fan's rim, stepped in single precision and starting again past a full turn.
std::vector<vec2<float>> rimOutline(float radius) {
  std::vector<vec2<float>> rim;
  float angle = 0.0f;
  // The angle accumulates in float and restarts at 0 once it passes kTwoPi.
  for (int k = 0; k < kRimPoints; ++k) {
    if (k < kRimOutlinePoints) {
      rim.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    angle += kRimStep;
    if (angle > kTwoPi) {
      angle = 0.0f;
    }
  }
  return rim;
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
  // Integer halving of the truncated diameter: r = 5.9 gives 11 / 2 = 5, so the box is centre ± 5.
  const int32_t half = saturatingTruncate(2.0 * static_cast<double>(radius)) / 2;
  object.growBounds(centreX - half, centreY - half);
  object.growBounds(centreX + half, centreY + half);
}

// Uses the distance to b when p lies past b, the distance to a when p lies before a, and otherwise
// the perpendicular distance (cross product over length). For a (0,0), b (10,0) and p (5,3), that
// gives |10 × 3| / 10 = 3.
double distanceToSegment(double px, double py, const vec2<float>& a, const vec2<float>& b) {
  const double ax = a.x;
  const double ay = a.y;
  const double bx = b.x;
  const double by = b.y;
  const double abx = bx - ax;
  const double aby = by - ay;
  if (abx == 0.0 && aby == 0.0) {
    return std::hypot(px - ax, py - ay);
  }
  if (abx * (px - bx) + aby * (py - by) > 0.0) {
    return std::hypot(px - bx, py - by);
  }
  if ((px - ax) * -abx + (py - ay) * -aby > 0.0) {
    return std::hypot(px - ax, py - ay);
  }
  return std::abs(abx * (py - ay) - aby * (px - ax)) / std::hypot(abx, aby);
}

// The point count is capped at INT32_MAX to fit the scan's int parameter.
int insideRing(const std::vector<vec2<float>>& ring, double x, double y) {
  return pointInPolygonScan(static_cast<float>(x), static_cast<float>(y), ring.data(),
                            static_cast<int>(std::min<std::size_t>(ring.size(), INT32_MAX)));
}

// Half the widest of a polyline's lines, at least 15 points, in Mercator units; -1 when the
// scale gives no distance.
double polylineTolerance(const DrawableObject& object, double scaleProduct) {
  // The negated comparison also rejects NaN.
  if (!(scaleProduct > 0.0) || !std::isfinite(scaleProduct)) {
    return -1.0;
  }
  const double width = std::max({kMinHitWidth, static_cast<double>(object.lineWidth),
                                 static_cast<double>(object.outlineWidth)});
  // For line width 8, outline 0 and scale product 2, the width is max(30, 8, 0) = 30 and the
  // tolerance is 15 / 2 = 7.5.
  return width * 0.5 / scaleProduct;
}

bool hits(const DrawableObject& object, int32_t x, int32_t y, double scaleProduct) {
  // The tap is made relative to the object's origin, the frame its rings are stored in.
  const double px = x - static_cast<double>(object.originX);
  const double py = y - static_cast<double>(object.originY);
  if (object.kind != DrawableObject::kPolyline) {
    if (!object.boundsContain(x, y)) {
      return false;
    }
    // A filled shape is hit inside its outline. A mask with an outer ring is hit only where the
    // two ring tests differ, which is the band between the rings.
    const int inner = insideRing(object.outlinePoints, px, py);
    return object.outerRing.empty() ? inner != 0
                                    : (inner ^ insideRing(object.outerRing, px, py)) != 0;
  }
  const double tolerance = polylineTolerance(object, scaleProduct);
  // A line's bounds have no width: a tap beside it counts within the tolerance.
  const double reach = std::ceil(tolerance);
  if (object.outlinePoints.size() < 2 || tolerance < 0.0 || x < object.minX - reach ||
      x > object.maxX + reach || y < object.minY - reach || y > object.maxY + reach) {
    return false;
  }
  // The first segment within the tolerance is a hit.
  for (std::size_t i = 1; i < object.outlinePoints.size(); ++i) {
    if (distanceToSegment(px, py, object.outlinePoints[i - 1], object.outlinePoints[i]) <=
        tolerance) {
      return true;
    }
  }
  return false;
}

}  // namespace

// 0 asks for the default; any other count is clamped into [kMinSegments, kMaxSegments].
int DrawableObjectsLayer::outlineSegments(int requested) {
  return requested == 0 ? kDefaultSegments : std::clamp(requested, kMinSegments, kMaxSegments);
}

// Rejects a shape with neither a visible fill nor a visible outline, with fewer than two points,
// or with a non-finite point. Otherwise it answers link's result: true only when a shape with this
// id was replaced.
bool DrawableObjectsLayer::addPolygon(int32_t id, const std::vector<VXCoordinate>& points,
                                      const GLColor& fill, const GLColor& outline, int outlineWidth,
                                      int dotLength, int dotSpacing, int /*lineStyle*/) {
  const bool fillShown = visibleAlpha(fill);
  const bool outlineShown = visibleLine(outline, outlineWidth);
  if ((!fillShown && !outlineShown) || points.size() < 2 || !allFinite(points)) {
    return false;
  }
  auto object = std::make_shared<DrawableObject>();
  object->id = id;
  object->kind = DrawableObject::kPolygon;
  // A hidden fill is stored fully transparent, so the shape still exists for outlining and hit
  // testing.
  object->fillColour = fillShown ? fill : GLColor{0.0f, 0.0f, 0.0f, 0.0f};
  placePoints(*object, points, true);
  if (outlineShown) {
    setOutline(*object, outline, outlineWidth, dotLength, dotSpacing);
    if (dotSpacing != 0) {
      object->dottedPath = closed(object->outlinePoints);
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
  if ((!fillShown && !outlineShown) || points.size() < 2 || !allFinite(points) ||
      !std::isfinite(maskScale)) {
    return false;
  }
  auto object = std::make_shared<DrawableObject>();
  object->id = id;
  object->kind = DrawableObject::kPolygon;
  object->fillColour = fillShown ? fill : GLColor{0.0f, 0.0f, 0.0f, 0.0f};
  // A visible mask without a scale shades the whole world outside the polygon.
  const bool worldMask = fillShown && maskScale == 0.0f;
  // Bounds come from the points only when the mask does not cover the world.
  placePoints(*object, points, !worldMask);
  if (worldMask) {
    object->coverWorld();
  }
  // The outer ring is the outline scaled about the mean of its points. For (0,0), (4,0), (4,4),
  // (0,4) the mean is (2,2), and scale 2 gives (-2,-2), (6,-2), (6,6), (-2,6). Bounds grow with
  // each point in world units.
  if (maskScale != 0.0f) {
    double meanX = 0.0;
    double meanY = 0.0;
    for (const vec2<float>& p : object->outlinePoints) {
      meanX += p.x;
      meanY += p.y;
    }
    meanX /= static_cast<double>(object->outlinePoints.size());
    meanY /= static_cast<double>(object->outlinePoints.size());
    object->outerRing.reserve(object->outlinePoints.size());
    for (const vec2<float>& p : object->outlinePoints) {
      const double x = meanX + maskScale * (p.x - meanX);
      const double y = meanY + maskScale * (p.y - meanY);
      object->outerRing.push_back({static_cast<float>(x), static_cast<float>(y)});
      object->growBounds(x + object->originX, y + object->originY);
    }
  }
  if (outlineShown) {
    setOutline(*object, outline, outlineWidth, dotLength, dotSpacing);
    if (dotSpacing != 0) {
      object->dottedPath = closed(object->outlinePoints);
      // With maskScale 0 the outer ring is empty, so the second dotted path stays empty.
      object->secondDottedPath = closed(object->outerRing);
    }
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
  // Radius units become world units: a radius of 10 becomes 11.92.
  const float r = radius * kRadiusFactor;
  boundCircle(*object, c.x, c.y, r);
  // The hit test takes the fan's rim, whether or not the fill is drawn.
  object->outlinePoints = rimOutline(r);
  if (outlineShown) {
    setOutline(*object, outline, outlineWidth, dotLength, dotSpacing);
    if (dotSpacing != 0) {
      // The dotted outline follows a closed ring of the clamped segment count rather than the rim.
      object->dottedPath = circleRing(r, outlineSegments(segments), true);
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
      !finite(centre) || !std::isfinite(maskScale)) {
    return false;
  }
  const vec2<double> c = world(centre);
  auto object = newCircle(id, c, fillShown ? fill : GLColor{0.0f, 0.0f, 0.0f, 0.0f});
  const float r = radius * kRadiusFactor;
  // For r 10 and maskScale 1.5, the outer ring has radius 15. A scale of 0 makes the mask cover
  // the world, with no outer ring and no circle bounds.
  const float outer = std::abs(maskScale * r);
  const int n = outlineSegments(segments);
  object->outlinePoints = circleRing(r, n, false);
  if (outer == 0.0f) {
    object->coverWorld();
  } else {
    // The bounds hold whichever of the two rings is larger.
    boundCircle(*object, c.x, c.y, std::max(r, outer));
    object->outerRing = circleRing(outer, n, false);
  }
  if (outlineShown) {
    setOutline(*object, outline, outlineWidth, dotLength, dotSpacing);
    if (dotSpacing != 0) {
      // The rings are stored open for hit testing, and closed copies are used for the dotted
      // outlines.
      object->dottedPath = closed(object->outlinePoints);
      object->secondDottedPath = closed(object->outerRing);
    }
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
  if (lineShown) {
    // Without a visible line, the fill colour and line width keep the object's own values.
    object->fillColour = line;
    object->lineWidth = lineWidth;
  }
  // Cleared before the background is set, so a hidden background adds no width to the hit
  // tolerance.
  object->outlineWidth = 0;
  if (backgroundShown) {
    setOutline(*object, background, backgroundWidth, dotLength, dotSpacing);
    if (dotSpacing != 0) {
      // A polyline's dotted path follows its points unclosed.
      object->dottedPath = object->outlinePoints;
    }
  }
  return link(std::move(object));
}

bool DrawableObjectsLayer::link(std::shared_ptr<DrawableObject> object) {
  // Marked ready before it is published under the mutex; hit tests skip objects that are not
  // ready.
  object->ready = true;
  std::lock_guard guard(mutex_);
  // Ids stay unique, because an object with a reused id replaces the one before it.
  const auto found = std::find_if(objects_.begin(), objects_.end(),
                                  [&](const auto& held) { return held->id == object->id; });
  // Whether an earlier object with this id was replaced; the add methods answer this value.
  const bool replaced = found != objects_.end();
  if (replaced) {
    objects_.erase(found);
  }
  // The newest shape lies on top of all others.
  objects_.push_back(std::move(object));
  return replaced;
}

// Erases the object with this id; false when no such id is held.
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

// Answers 0 for a non-finite location or when nothing is hit; otherwise the id of the newest shape
// hit.
int32_t DrawableObjectsLayer::objectAtLocation(double latitude, double longitude,
                                               double scaleProduct) const {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    return 0;
  }
  const vec2<double> p = gpsToMercator(longitude, latitude);
  // Saturating truncation keeps out-of-range Mercator values within int32.
  const int32_t x = saturatingTruncate(p.x);
  const int32_t y = saturatingTruncate(p.y);
  // Objects never change once linked, so the walk runs on handles outside the lock.
  const std::vector<std::shared_ptr<const DrawableObject>> held = objects();
  // Walks from the newest object, so the shape drawn on top wins.
  for (auto object = held.rbegin(); object != held.rend(); ++object) {
    const DrawableObject& shape = **object;
    if (shape.ready && hits(shape, x, y, scaleProduct)) {
      return shape.id;
    }
  }
  return 0;
}

std::size_t DrawableObjectsLayer::size() const {
  std::lock_guard guard(mutex_);
  return objects_.size();
}

// A copy of the handles, taken under the mutex, so callers can walk the shapes without holding it.
std::vector<std::shared_ptr<const DrawableObject>> DrawableObjectsLayer::objects() const {
  std::lock_guard guard(mutex_);
  return objects_;
}

void DrawableObjectsLayer::draw(const VXViewState& /*view*/, double /*x*/, double /*y*/,
                                bool /*view3D*/) const {}
