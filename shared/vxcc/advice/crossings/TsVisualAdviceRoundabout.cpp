// The picture of a roundabout: its centre from two chords of the circle its items draw,
// the exit's angle seen from the entry across the centre, and the other exits on the
// driving side. Coordinates reach 2^25, so chord arithmetic runs in 64-bit and double,
// and every conversion back to a point saturates.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// Chords nearer than this to parallel or to each other's reverse give no sound bisectors.
constexpr double kFlatChords = 0.2617994;
constexpr double kOpenChords = 2.879793258505412;
constexpr double kSameHeading = 0.1;

struct Chord {
  MercatorPosition start{0, 0};
  MercatorPosition end{0, 0};

  double dx() const { return static_cast<double>(end.x) - start.x; }
  double dy() const { return static_cast<double>(end.y) - start.y; }
  bool empty() const { return start == end; }
  double heading() const { return std::atan2(dy(), dx()); }
};

bool onRoundabout(const RouteSegment& segment) {
  return segment.hasAttributeFlag1();
}

MercatorPosition firstPointOf(const RouteItem& item) {
  return item.points.empty() ? MercatorPosition{0, 0} : item.points.front();
}

MercatorPosition lastPointOf(const RouteItem& item) {
  return item.points.empty() ? MercatorPosition{0, 0} : item.points.back();
}

MercatorPosition saturatedPoint(double x, double y) {
  return {saturatingTruncate(x), saturatingTruncate(y)};
}

// The angle between two chords' directions; NaN when either has no length.
double angleBetween(double ax, double ay, double bx, double by) {
  const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
  if (lengths == 0.0) {
    return std::nan("");
  }
  return std::acos(std::clamp((ax * bx + ay * by) / lengths, -1.0, 1.0));
}

bool flatOrOpen(double angle) {
  return angle < kFlatChords || angle > kOpenChords;
}

// Each chord's midpoint moved sideways by the chord's own length, towards each other for
// chords that run round the circle the same way; the centre halfway between.
MercatorPosition offsetCentre(const Chord& one, const Chord& two) {
  const int64_t mid1x = (int64_t{one.start.x} + one.end.x) / 2 + (int64_t{one.start.y} - one.end.y);
  const int64_t mid1y = (int64_t{one.start.y} + one.end.y) / 2 + (int64_t{one.end.x} - one.start.x);
  const int64_t mid2x = (int64_t{two.start.x} + two.end.x) / 2 + (int64_t{two.end.y} - two.start.y);
  const int64_t mid2y = (int64_t{two.start.y} + two.end.y) / 2 + (int64_t{two.start.x} - two.end.x);
  return saturatedPoint(static_cast<double>((mid1x + mid2x) / 2),
                        static_cast<double>((mid1y + mid2y) / 2));
}

// Where the perpendicular bisectors of the chords meet; none when they are parallel,
// which a chord without length always is.
std::optional<MercatorPosition> bisectorCentre(const Chord& one, const Chord& two) {
  const double det = one.dx() * two.dy() - one.dy() * two.dx();
  if (det == 0.0 || !std::isfinite(det)) {
    return std::nullopt;
  }
  const double c1 = one.dx() * ((static_cast<double>(one.start.x) + one.end.x) / 2.0) +
                    one.dy() * ((static_cast<double>(one.start.y) + one.end.y) / 2.0);
  const double c2 = two.dx() * ((static_cast<double>(two.start.x) + two.end.x) / 2.0) +
                    two.dy() * ((static_cast<double>(two.start.y) + two.end.y) / 2.0);
  return saturatedPoint((c1 * two.dy() - one.dy() * c2) / det,
                        (one.dx() * c2 - c1 * two.dx()) / det);
}

// The reference point of the last roundabout road of the list, or `otherwise`.
MercatorPosition lastRoundaboutRoad(const std::vector<std::shared_ptr<Crossroad>>& roads,
                                    MercatorPosition otherwise) {
  for (auto road = roads.rbegin(); road != roads.rend(); ++road) {
    if (onRoundabout(**road)) {
      return (*road)->firstPoint;
    }
  }
  return otherwise;
}

// Walking the roundabout roads of the list from the last, the first reference point that
// differs from `avoid`, else the last one visited; (0, 0) without roundabout roads.
MercatorPosition roundaboutRoadApart(const std::vector<std::shared_ptr<Crossroad>>& roads,
                                     MercatorPosition avoid) {
  MercatorPosition found{0, 0};
  for (auto road = roads.rbegin(); road != roads.rend(); ++road) {
    if (onRoundabout(**road)) {
      found = (*road)->firstPoint;
      if (found != avoid) {
        break;
      }
    }
  }
  return found;
}

// Chords from the roundabout roads at the entry and the exit, for bisectors that met
// nowhere; the centre stays (0, 0) when a road gives no point.
MercatorPosition fallbackCentre(const RouteItem& first, const RouteItem& exit) {
  const MercatorPosition firstStart = firstPointOf(first);
  const MercatorPosition p1 = roundaboutRoadApart(first.otherCrossroads, firstStart);
  const Chord one{p1, p1 == firstStart ? lastPointOf(first) : firstStart};
  const MercatorPosition exitStart = firstPointOf(exit);
  const MercatorPosition p2 = roundaboutRoadApart(exit.allowedCrossroads, exitStart);
  const Chord two{p2, p2 == exitStart ? one.end : exitStart};
  if (p1 == MercatorPosition{0, 0} || p2 == MercatorPosition{0, 0}) {
    return {0, 0};
  }
  if (std::abs(one.heading() - two.heading()) <= kSameHeading) {
    return offsetCentre(one, two);
  }
  return bisectorCentre(one, two).value_or(MercatorPosition{0, 0});
}

}  // namespace

void TsVisualAdvice::buildRoundabout(std::size_t index, const TurnContext& context) {
  const auto& items = context.route->items;
  const RouteItem& last = *items.at(index);
  const RouteItem& exit = *items.at(index + 1);
  rightHandTraffic = last.isRightHandTraffic();
  std::size_t firstIndex = index;
  while (firstIndex > 0 && onRoundabout(*items[firstIndex - 1])) {
    --firstIndex;
  }
  const RouteItem& first = *items[firstIndex];
  // A route that starts on the roundabout has no entry road: its first item stands in.
  const RouteItem& entry = firstIndex > 0 ? *items[firstIndex - 1] : first;

  Chord one{firstPointOf(first), lastPointOf(first)};
  Chord two{lastPointOf(last), firstPointOf(last)};
  if (firstIndex == index || (firstIndex + 1 == index &&
                              flatOrOpen(angleBetween(one.dx(), one.dy(), two.dx(), two.dy())))) {
    one = {lastRoundaboutRoad(first.otherCrossroads, firstPointOf(first)), firstPointOf(first)};
    two = {lastRoundaboutRoad(exit.allowedCrossroads, lastPointOf(last)), lastPointOf(first)};
  }

  MercatorPosition centre{0, 0};
  const bool measurable = !one.empty() && !two.empty();
  if (measurable && (std::abs(one.heading() - two.heading()) <= kSameHeading ||
                     flatOrOpen(angleBetween(one.dx(), one.dy(), -two.dx(), -two.dy())))) {
    centre = offsetCentre(one, two);
  } else if (const auto met = bisectorCentre(one, two)) {
    centre = *met;
  } else {
    centre = fallbackCentre(first, exit);
  }

  const MercatorPosition entryPoint = firstPointOf(entry);
  TurnAngle measure(context);
  if (two.start == MercatorPosition{0, 0}) {
    measure.measureAtItem(firstIndex, TurnAngle::kCrossingLength);
    routeAngle = measure.angle;
  } else if (centre == MercatorPosition{0, 0}) {
    // No circle to measure round: the turn from the road entering to the road leaving
    // stands for the exit, and the other exits have no place on the picture.
    measure.measureBetween(items[firstIndex > 0 ? firstIndex - 1 : firstIndex], items.at(index + 1),
                           TurnAngle::kCrossingLength);
    routeAngle = measure.angle;
    return;
  } else {
    routeAngle = static_cast<int32_t>(measure.sideAngle(entryPoint, centre, lastPointOf(exit)));
  }

  const auto collect = [&](const std::vector<std::shared_ptr<Crossroad>>& roads,
                           std::vector<int32_t>& angles) {
    for (auto road = roads.rbegin(); road != roads.rend(); ++road) {
      if (onRoundabout(**road)) {
        continue;
      }
      const auto side =
          static_cast<int32_t>(measure.sideAngle(entryPoint, centre, (*road)->firstPoint));
      if (rightHandTraffic ? side > 0 : side < 0) {
        angles.push_back(side);
      }
    }
  };
  for (std::size_t k = firstIndex; k <= index; ++k) {
    collect(items[k]->allowedCrossroads, allowedAngles);
    collect(items[k]->otherCrossroads, forbiddenAngles);
  }
}
