/*
 * Integer geometry for the open rings OsmShapes keeps: a brute-force simplicity test and the
 * shoelace area that orients rings. Every cross and dot product is widened to 64 bits, because
 * products of 32-bit coordinate differences overflow int.
 */
#include "tools/mapc/osm/SimpleRing.h"

#include <algorithm>

namespace mapc {

namespace {

// Sign of the cross product of ab and ac: 1 for a counter-clockwise turn, -1 for clockwise, 0 when
// collinear.
std::int64_t orientation(const ExtractPoint& a, const ExtractPoint& b, const ExtractPoint& c) {
  const std::int64_t value = (static_cast<std::int64_t>(b.x) - a.x) * (c.y - a.y) -
                             (static_cast<std::int64_t>(b.y) - a.y) * (c.x - a.x);
  return (value > 0) - (value < 0);
}

// Only meaningful when p is collinear with ab; then containment in the bounding box means p lies
// on the segment, endpoints included.
bool onSegment(const ExtractPoint& a, const ExtractPoint& b, const ExtractPoint& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// The segments cross properly when each has the other's endpoints on opposite sides. Otherwise
// they count as meeting only when a collinear endpoint lies on the other segment, so touching
// counts as meeting.
bool segmentsMeet(const ExtractPoint& a, const ExtractPoint& b, const ExtractPoint& c,
                  const ExtractPoint& d) {
  const std::int64_t o1 = orientation(a, b, c);
  const std::int64_t o2 = orientation(a, b, d);
  const std::int64_t o3 = orientation(c, d, a);
  const std::int64_t o4 = orientation(c, d, b);
  if (o1 != o2 && o3 != o4)
    return true;
  return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) ||
         (o3 == 0 && onSegment(c, d, a)) || (o4 == 0 && onSegment(c, d, b));
}

}  // namespace

bool isSimpleRing(const std::vector<ExtractPoint>& ring) {
  const std::size_t n = ring.size();
  if (n < 3) {
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const ExtractPoint& p = ring[i];
    const ExtractPoint& q = ring[(i + 1) % n];
    const ExtractPoint& r = ring[(i + 2) % n];
    // A repeated consecutive point, including a last point equal to the first, is a zero-length
    // edge.
    if (p == q) {
      return false;
    }
    // Adjacent edges only meet in their shared point, unless the ring turns back.
    const std::int64_t dot = (static_cast<std::int64_t>(q.x) - p.x) * (r.x - q.x) +
                             (static_cast<std::int64_t>(q.y) - p.y) * (r.y - q.y);
    // Collinear with a negative dot product means edge qr doubles back over pq, as in
    // (0,0),(2,0),(1,0).
    if (orientation(p, q, r) == 0 && dot < 0) {
      return false;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const ExtractPoint& a = ring[i];
    const ExtractPoint& b = ring[(i + 1) % n];
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) {
        continue;  // the closing edge shares a point with the first
      }
      if (segmentsMeet(a, b, ring[j], ring[(j + 1) % n])) {
        return false;
      }
    }
  }
  return true;
}

// Shoelace sum over the closed ring. For example, the square (0,0),(1,0),(1,1),(0,1) gives 0+1+1+0
// = 2.
std::int64_t doubledSignedArea(const std::vector<ExtractPoint>& ring) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const ExtractPoint& a = ring[i];
    const ExtractPoint& b = ring[(i + 1) % ring.size()];
    sum += static_cast<std::int64_t>(a.x) * b.y - static_cast<std::int64_t>(b.x) * a.y;
  }
  return sum;
}

}  // namespace mapc
