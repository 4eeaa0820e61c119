#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

inline double minX(const Rect& r) { return r.origin.x; }
inline double minY(const Rect& r) { return r.origin.y; }
inline double maxX(const Rect& r) { return r.origin.x + r.size.width; }
inline double maxY(const Rect& r) { return r.origin.y + r.size.height; }
inline double midX(const Rect& r) { return r.origin.x + r.size.width / 2; }
inline double midY(const Rect& r) { return r.origin.y + r.size.height / 2; }
inline Point rectCenter(const Rect& r) { return {midX(r), midY(r)}; }
inline Rect makeRect(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }

// A point on the left or top edge is inside, one on the right or bottom edge is not.
bool rectContainsPoint(const Rect& rect, Point point);
bool rectIsEmpty(const Rect& rect);
// The common part; an empty rectangle at the origin when there is none.
Rect rectIntersection(const Rect& a, const Rect& b);
bool rectsIntersect(const Rect& a, const Rect& b);
Rect rectOffset(const Rect& rect, double dx, double dy);
Rect rectInset(const Rect& rect, double dx, double dy);
// True when every coordinate is a finite number.
bool isFinitePoint(Point point);

}  // namespace platform
