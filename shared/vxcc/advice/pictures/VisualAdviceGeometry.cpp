/*
 * Turns a crossing descriptor into flat parts sized by the style. build() clears every part, makes
 * those of the crossing, roundabout or U-turn case, and grows box_ over them. Then centre() works
 * out verticalOffset_ and lengthens the approach, and only after that is built_ set. Streets and
 * arrow heads keep unturned points plus an angle and a position, while arcs are fans about the
 * origin. shapes() lists the parts in painting order as pointers into this object's storage; the
 * raster and the GL draw both read that list, so the geometry must not be rebuilt while a list is
 * in use.
 */
#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
// A fan sweeping this many degrees or more is closed. Compared in degrees: the radians of
// 342 through the float factor fall just short of the same bound in radians.
constexpr float kClosingSweep = 342.0f;
// The approach leaves the junction along 270 degrees, the -y direction, which is the bottom of the
// picture.
constexpr float kApproachAngle = 270.0f;
// makeArc divides by count - 1, so this floor also keeps that divisor positive.
constexpr int kMinArcPoints = 10;

float wrapDegrees(float degrees) {
  // fmod keeps the sign, so the result lies in (-360, 360): 450 gives 90 and -450 gives -90.
  return std::fmod(degrees, 360.0f);
}

// Arc ends keep a whole turn (0 to 360 is a disc); only a huge angle is wrapped, so that its
// rim is still drawn with float steps.
float arcDegrees(float degrees) {
  // For example, 800 becomes 80, while 720 and -700 are kept as they are.
  return std::fabs(degrees) > 720.0f ? wrapDegrees(degrees) : degrees;
}

vec2<float> turnAndMove(const vec2<float>& p, float degrees, float x, float y) {
  const float radians = degrees * kRadiansPerDegree;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  // Counter-clockwise turn, then move: p = (10, 0) turned by 90 degrees and moved by (5, 0) gives
  // about (5, 10).
  return {c * p.x - s * p.y + x, s * p.x + c * p.y + y};
}

// The box of the points after the turn and move; points that are not finite are passed over.
template <std::size_t N>
VisualAdviceGeometry::Box turnedBox(const std::array<vec2<float>, N>& points, float degrees,
                                    float x, float y) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The box starts inverted, so the first finite point sets it; fmin and fmax return the other
  // operand when one is NaN. If no point is finite, the box stays infinite and extendBox ignores
  // it.
  VisualAdviceGeometry::Box box{kInf, kInf, -kInf, -kInf};
  for (const vec2<float>& p : points) {
    const vec2<float> q = turnAndMove(p, degrees, x, y);
    box.minX = std::fmin(box.minX, q.x);
    box.minY = std::fmin(box.minY, q.y);
    box.maxX = std::fmax(box.maxX, q.x);
    box.maxY = std::fmax(box.maxY, q.y);
  }
  return box;
}

// The smallest turn between two directions, 0 to 180 degrees.
float angleBetween(float a, float b) {
  const float difference = std::fabs(std::fmod(a - b, 360.0f));
  // For example, a = 350 and b = 10 give fmod 340, so the result is 20; a = 10 and b = 350 give
  // |-340| = 340, which also comes out as 20.
  return difference > 180.0f ? 360.0f - difference : difference;
}

}  // namespace

VisualAdviceGeometry::VisualAdviceGeometry() {
  makeBackground();
}

VisualAdviceGeometry::VisualAdviceGeometry(const VisualAdviceStyle& style) : style_(style) {
  makeBackground();
}

VisualAdviceGeometry::VisualAdviceGeometry(const VXCrossingDescriptor& descriptor,
                                           const VisualAdviceStyle& style)
    : style_(style) {
  makeBackground();
  build(descriptor);
}

void VisualAdviceGeometry::makeBackground() {
  // The raster's half sides are width and height, so a square with half side 1.1 × the larger one
  // covers it with room to spare; 128 gives about ±140.8.
  const float d = 1.1f * static_cast<float>(std::max(style_.width, style_.height));
  background_ = {vec2<float>{-d, -d}, vec2<float>{d, -d}, vec2<float>{d, d}, vec2<float>{-d, d}};
}

VisualAdviceGeometry::Street VisualAdviceGeometry::makeStreet(float width, float length,
                                                              float angle, float x, float y) {
  Street street;
  street.width = width;
  street.length = length;
  street.angle = wrapDegrees(angle);
  street.x = x;
  street.y = y;
  const float half = width / 2.0f;
  // A rectangle starting at the junction, centred on the x axis, with its corners in fan order.
  street.points = {vec2<float>{0.0f, -half}, vec2<float>{0.0f, half}, vec2<float>{length, half},
                   vec2<float>{length, -half}};
  street.box = turnedBox(street.points, street.angle, x, y);
  return street;
}

VisualAdviceGeometry::ArrowHead VisualAdviceGeometry::makeArrowHead(float tip, float notch,
                                                                    float headWidth, float barb,
                                                                    float length, float angle,
                                                                    float x, float y) {
  ArrowHead head;
  head.tip = tip;
  head.notch = notch;
  head.headWidth = headWidth;
  head.barb = barb;
  head.length = length;
  head.angle = wrapDegrees(angle);
  head.x = x;
  head.y = y;
  const float l = length;
  const float half = headWidth / 2.0f;
  // The fan starts at the street end's centre and goes around the chevron. With the default sizes
  // at l = 81.92, the points are (81.92, 0), (36.67, -45.25), (69.95, -45.25), (115.2, 0) and the
  // mirror points.
  head.points = {vec2<float>{l, 0.0f},          vec2<float>{l - notch - barb, -half},
                 vec2<float>{l - notch, -half}, vec2<float>{l + tip, 0.0f},
                 vec2<float>{l - notch, half},  vec2<float>{l - notch - barb, half}};
  head.box = turnedBox(head.points, head.angle, x, y);
  return head;
}

VisualAdviceGeometry::Arc VisualAdviceGeometry::makeArc(float radius, int count, float start,
                                                        float end) {
  count = std::max(count, kMinArcPoints);
  start = arcDegrees(start);
  end = arcDegrees(end);
  // The rim always runs counter-clockwise from start: start 270 and end 90 become 270 to 450,
  // passing through 0.
  if (end < start) {
    end += 360.0f;
  }
  Arc arc;
  arc.radius = radius;
  arc.start = start * kRadiansPerDegree;
  arc.end = end * kRadiansPerDegree;
  arc.points.reserve(static_cast<std::size_t>(count) + 2);
  arc.points.push_back({0.0f, 0.0f});
  // The steps are taken in double so that the last rim point lands on the end angle.
  const double first = arc.start;
  const double sweep = static_cast<double>(arc.end) - arc.start;
  for (int i = 0; i < count; ++i) {
    const double angle = first + sweep * i / (count - 1);
    arc.points.push_back({static_cast<float>(radius * std::cos(angle)),
                          static_cast<float>(radius * std::sin(angle))});
  }
  // A full 0-to-360 disc with 36 points gets 1 centre point, 36 rim points and 1 closing point, 38
  // in all.
  if (end - start >= kClosingSweep) {
    arc.points.push_back(arc.points[1]);
  }
  // The box is that of the whole disc, whatever the sweep.
  arc.box = Box{-radius, -radius, radius, radius};
  return arc;
}

void VisualAdviceGeometry::build(const VXCrossingDescriptor& descriptor) {
  crossing_ = descriptor;
  // Every part is reset, so a second build leaves nothing of the first; a part the new type does
  // not make stays empty.
  built_ = false;
  box_ = Box{};
  verticalOffset_ = 0.0f;
  allowedStreets_.clear();
  forbiddenStreets_.clear();
  approach_ = Street{};
  route_ = Street{};
  arrowHead_ = ArrowHead{};
  pathArc_ = Arc{};
  secondArc_ = Arc{};
  outerDisc_ = Arc{};
  innerDisc_ = Arc{};
  switch (crossing_.crossingType) {
    case VXCrossingDescriptor::kCrossing:
      buildCrossing();
      break;
    case VXCrossingDescriptor::kRoundabout:
      buildRoundabout();
      break;
    // Any type other than a crossing or a roundabout is built as a U-turn.
    default:
      buildUTurn();
      break;
  }
  for (const Street* street : {&approach_, &route_}) {
    extendBox(street->box.minX, street->box.minY);
    extendBox(street->box.maxX, street->box.maxY);
  }
  extendBox(arrowHead_.box.minX, arrowHead_.box.minY);
  extendBox(arrowHead_.box.maxX, arrowHead_.box.maxY);
  // Roundabouts build no forbidden streets, so both lists count for every type.
  for (const std::vector<Street>* streets : {&allowedStreets_, &forbiddenStreets_}) {
    for (const Street& street : *streets) {
      extendBox(street.box.minX, street.box.minY);
      extendBox(street.box.maxX, street.box.maxY);
    }
  }
  // Empty arcs are skipped. box_ starts at zero, so the origin is always inside the box.
  for (const Arc* arc : {&pathArc_, &secondArc_, &outerDisc_, &innerDisc_}) {
    if (!arc->points.empty()) {
      extendBox(arc->box.minX, arc->box.minY);
      extendBox(arc->box.maxX, arc->box.maxY);
    }
  }
  // centre() needs the finished box, which does not include the approach it lengthens or the
  // offset.
  centre();
  built_ = true;
}

void VisualAdviceGeometry::extendBox(float x, float y) {
  // Each axis is checked on its own, so a point with one non-finite coordinate still counts on the
  // other axis.
  if (std::isfinite(x)) {
    box_.minX = std::min(box_.minX, x);
    box_.maxX = std::max(box_.maxX, x);
  }
  if (std::isfinite(y)) {
    box_.minY = std::min(box_.minY, y);
    box_.maxY = std::max(box_.maxY, y);
  }
}

void VisualAdviceGeometry::buildCrossing() {
  const VisualAdviceStyle& s = style_;
  const float routeAngle = crossing_.routeAngle;
  // Exactly 90, straight up, picks the straight-ahead lengths.
  const bool straight = routeAngle == 90.0f;
  const float approachLength = straight ? s.straightApproachLength : s.approachLength;
  const float routeLength = straight ? s.straightRouteLength : s.routeLength;
  approach_ = makeStreet(s.routeWidth, approachLength, kApproachAngle, 0.0f, 0.0f);
  route_ = makeStreet(s.routeWidth, routeLength, routeAngle, 0.0f, 0.0f);
  arrowHead_ = makeArrowHead(s.arrowTip, s.arrowNotch, s.arrowHeadWidth, s.arrowBarb, routeLength,
                             routeAngle, 0.0f, 0.0f);
  allowedStreets_.reserve(crossing_.allowedRoutesAngles.size());
  for (const float angle : crossing_.allowedRoutesAngles) {
    allowedStreets_.push_back(makeStreet(s.streetWidth, s.streetLength, angle, 0.0f, 0.0f));
  }
  // This test matters because buildRoundabout runs this method too; roundabouts get no forbidden
  // streets.
  if (crossing_.crossingType != VXCrossingDescriptor::kRoundabout) {
    forbiddenStreets_.reserve(crossing_.forbiddenRoutesAngles.size());
    for (const float angle : crossing_.forbiddenRoutesAngles) {
      forbiddenStreets_.push_back(makeStreet(s.streetWidth, s.streetLength, angle, 0.0f, 0.0f));
    }
  }
  // A small disc of half the route's width, which fills the joint where the approach meets the
  // route.
  innerDisc_ = makeArc(s.routeWidth / 2.0f, kArcPoints, 0.0f, 360.0f);
}

void VisualAdviceGeometry::buildRoundabout() {
  buildCrossing();
  const VisualAdviceStyle& s = style_;
  const float r = s.roundaboutRadius;
  const float routeAngle = crossing_.routeAngle;
  outerDisc_ = makeArc(r, kArcPoints, 0.0f, 360.0f);
  // The island is later painted in the background colour over the ring, leaving a band streetWidth
  // wide. It replaces the junction disc made by buildCrossing.
  innerDisc_ = makeArc(r - s.streetWidth, kArcPoints, 0.0f, 360.0f);
  if (crossing_.directionUK) {
    pathArc_ = makeArc(r, kArcPoints, kApproachAngle, routeAngle);
    // With left-hand traffic, pathArc runs counter-clockwise from the approach to the route.
    // Otherwise it runs from the route round to 270: for route 0 that is 0 to 270.
    secondArc_ = makeArc(r, kArcPoints, 300.0f, routeAngle - 30.0f);
  } else {
    pathArc_ = makeArc(r, kArcPoints, routeAngle, kApproachAngle);
    secondArc_ = makeArc(r, kArcPoints, routeAngle + 30.0f, 240.0f);
  }
}

void VisualAdviceGeometry::buildUTurn() {
  const VisualAdviceStyle& s = style_;
  // Each leg's centre line is k from the axis. With the defaults, k = 67.3 - 19.2 = 48.1, so a leg
  // spans 28.9 to 67.3, up to the outer radius. A left turn swaps the sides.
  float k = s.uturnRadius - s.routeWidth / 2.0f;
  if (!crossing_.turnToRight) {
    k = -k;
  }
  approach_ = makeStreet(s.routeWidth, s.uturnApproachLength, kApproachAngle, -k, 0.0f);
  route_ = makeStreet(s.routeWidth, s.uturnExitLength, kApproachAngle, k, 0.0f);
  arrowHead_ = makeArrowHead(s.arrowTip, s.arrowNotch, s.arrowHeadWidth, s.arrowBarb,
                             s.uturnExitLength, kApproachAngle, k, 0.0f);
  outerDisc_ = makeArc(s.uturnRadius, kArcPoints, 0.0f, 180.0f);
  // Both bends are upper half discs, 0 to 180 degrees, above the two downward legs. The inner one
  // reaches one unit further in than the legs, 27.9 against 28.9 with the defaults.
  innerDisc_ = makeArc(s.uturnRadius - s.routeWidth - 1.0f, kArcPoints, 0.0f, 180.0f);
}

void VisualAdviceGeometry::centre() {
  bool shift = false;
  switch (crossing_.crossingType) {
    case VXCrossingDescriptor::kCrossing:
      shift = style_.centerCrossing;
      break;
    case VXCrossingDescriptor::kRoundabout:
      shift = style_.centerRoundabout;
      break;
    case VXCrossingDescriptor::kUTurn:
      shift = style_.centerUturn;
      break;
    // Types without a flag are never shifted, including the others that build() draws as U-turns.
    default:
      break;
  }
  if (!shift) {
    return;
  }
  const auto h = static_cast<float>(style_.height);
  // m is the room between the top part and the raster's top edge at h; a negative m moves the
  // picture down.
  const float m = h - box_.maxY;
  float length = h + m;
  verticalOffset_ = m;
  // With h = 128 and box.maxY = 100: m = 28, which is not above 36.57, so the offset is 28 and the
  // length 156, ending at y = -128. With box.maxY = 50: m = 78, so the offset is 59.71 and the
  // length 174, ending at -114.29.
  if (m > 2.0f * h / 7.0f) {
    length = h + m - h / 4.0f;
    verticalOffset_ = m - h / 7.0f;
  }
  // The approach now reaches the raster's lower edge; a U-turn's leg keeps its place beside
  // the bend.
  approach_ = makeStreet(approach_.width, length, approach_.angle, approach_.x, approach_.y);
}

bool VisualAdviceGeometry::approachFades() const {
  if (!style_.fadeOverlap) {
    return false;
  }
  const float difference = angleBetween(approach_.angle, crossing_.routeAngle);
  // A roundabout needs a strictly smaller difference. With route 260 and overlapAngle 10, the
  // difference is 10, so a crossing fades but a roundabout does not.
  return crossing_.crossingType == VXCrossingDescriptor::kRoundabout
             ? difference < style_.overlapAngle
             : difference <= style_.overlapAngle;
}

bool VisualAdviceGeometry::secondArcShown() const {
  // With left-hand traffic the arc is never shown: its sweep test never passed there.
  if (crossing_.directionUK || secondArc_.points.empty()) {
    return false;
  }
  // For route 0 the arc is 30 to 240, so the end is below 360 and it is shown. For route 250 it is
  // 280 to 600, which fails both tests and is hidden. For route 300 it is 330 to 600, shown
  // because the start is above 300.
  return secondArc_.end < 360.0f * kRadiansPerDegree ||
         secondArc_.start > 300.0f * kRadiansPerDegree;
}

std::vector<VisualAdviceGeometry::Shape> VisualAdviceGeometry::shapes(
    const Street* straightApproach, const Street* straightRoute, bool fade) const {
  std::vector<Shape> out;
  // The fixed parts add at most eight entries.
  out.reserve(allowedStreets_.size() + forbiddenStreets_.size() + 8);
  const auto street = [&](const Street& part, const GLColor& colour) {
    // A Shape points into the part's storage, so the part must outlive the returned list.
    out.push_back(
        Shape{part.points.data(), part.points.size(), part.angle, part.x, part.y, colour});
  };
  const auto arc = [&](const Arc& part, const GLColor& colour) {
    // Arcs are drawn as they are, about the origin, with no turn or move.
    out.push_back(Shape{part.points.data(), part.points.size(), 0.0f, 0.0f, 0.0f, colour});
  };
  const auto arrow = [&](const GLColor& colour) {
    out.push_back(Shape{arrowHead_.points.data(), arrowHead_.points.size(), arrowHead_.angle,
                        arrowHead_.x, arrowHead_.y, colour});
  };
  GLColor approachColour = style_.routeColor;
  if (fade && approachFades()) {
    // Only the approach's alpha changes.
    approachColour.a = style_.overlapAlpha;
  }
  const VisualAdviceStyle& s = style_;
  switch (crossing_.crossingType) {
    case VXCrossingDescriptor::kCrossing:
    case VXCrossingDescriptor::kRoundabout: {
      // Forbidden streets go first, then allowed ones, and the route parts last, on top.
      for (const Street& part : forbiddenStreets_) {
        street(part, s.forbiddenColor);
      }
      for (const Street& part : allowedStreets_) {
        street(part, s.allowedColor);
      }
      if (crossing_.crossingType == VXCrossingDescriptor::kCrossing) {
        if (straightApproach != nullptr && straightRoute != nullptr) {
          // The straight view's approach always takes routeColor, so the fade never applies to it,
          // and no junction disc is drawn.
          street(*straightApproach, s.routeColor);
          street(*straightRoute, s.routeColor);
          arrow(s.routeColor);
        } else {
          street(approach_, approachColour);
          street(route_, s.routeColor);
          arrow(s.routeColor);
          arc(innerDisc_, s.routeColor);
        }
        break;
      }
      // Ring, then the path arc over it, the route parts and the second arc. The island, painted
      // last in the background colour, clears the fans' middles and leaves only the band.
      arc(outerDisc_, s.routeColor);
      arc(pathArc_, s.allowedColor);
      street(approach_, approachColour);
      street(route_, s.routeColor);
      arrow(s.routeColor);
      if (secondArcShown()) {
        arc(secondArc_, s.allowedColor);
      }
      arc(innerDisc_, s.backgroundColor);
      break;
    }
    default:
      arc(outerDisc_, s.routeColor);
      street(approach_, s.routeColor);
      street(route_, s.routeColor);
      // The inner bend hollows the half disc into a bend. The arrow comes after it so that it is
      // not cut.
      arc(innerDisc_, s.backgroundColor);
      arrow(s.routeColor);
      break;
  }
  return out;
}
