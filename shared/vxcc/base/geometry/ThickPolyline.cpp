/*
 * Turns a polyline into one triangle strip of a given half width. The entry point drops repeated
 * points and then drives ThickLineWriter: a start cap at the first point, a join or an
 * end-cap/start-cap split at each inner point, and an end cap at the last. The writer keeps the
 * current segment's direction, its offset normal and the side sign of the last written pair. Each
 * join and cap uses that state to orient its offsets so that the strip continues without crossing
 * itself.
 */
#include "shared/vxcc/base/geometry/ThickPolyline.h"

#include <cmath>
#include <numbers>
#include <type_traits>

#include "shared/vxcc/base/geometry/PointDifference.h"

namespace {

// Largest turn, in radians, that turn mode 1 still joins.
constexpr float kJoinTurnLimit = 2.3561945f;  // 3π/4
// A miter whose intersection parameter k lies beyond this is replaced by the previous normal,
// which bounds how far a miter point can reach.
constexpr float kMaxMiterReach = 3.0f;        // in lengths of the previous segment

vec2<float> operator+(vec2<float> a, vec2<float> b) {
  return {a.x + b.x, a.y + b.y};
}
vec2<float> operator-(vec2<float> a, vec2<float> b) {
  return {a.x - b.x, a.y - b.y};
}
vec2<float> operator-(vec2<float> a) {
  return {-a.x, -a.y};
}
vec2<float> operator*(float k, vec2<float> a) {
  return {k * a.x, k * a.y};
}

// Builds one strip; the state is the current segment of the piece being drawn.
class ThickLineWriter {
 public:
  ThickLineWriter(std::vector<float>& positions, std::vector<float>& texture, float halfWidth,
                  float textureHeight)
      : positions_(positions), texture_(texture), w_(halfWidth), h_(textureHeight) {}

  const vec2<float>& direction() const { return d_; }
  const vec2<float>& normal() const { return n_; }

  // Sets the writer to direction d. n_ is d turned a quarter to the left and scaled to the half
  // width, and s_ records which side it lies on. The doubled first vertex detaches the strip from
  // whatever precedes it in the buffer.
  void startCap(const vec2<float>& p, const vec2<float>& d) {
    const float length = vectorLength(d);
    d_ = d;
    n_ = normalOf(d, length);
    s_ = cross(d_, n_);
    const vec2<float> back = p - (w_ / length) * d;
    write(back + n_, 0.0f, 0.0f);
    write(back + n_, 0.0f, 0.0f);
    write(back - n_, 0.0f, h_);
    write(p + n_, h_ / 2, 0.0f);
    write(p - n_, h_ / 2, h_);
  }

  void join(const vec2<float>& p, const vec2<float>& dNew) {
    const float newLength = vectorLength(dNew);
    vec2<float> nPrev = n_;
    vec2<float> nNew = normalOf(dNew, newLength);
    // The sign of turn tells which way the line bends; both normals are flipped where needed to
    // point toward that side.
    const float turn = cross(d_, dNew);
    if (turn * cross(d_, nPrev) < 0)
      nPrev = -nPrev;
    if (turn * cross(dNew, nNew) < 0)
      nNew = -nNew;

    // Intersection of the two offset lines, A1 + k (B1 − A1), with A1 = previous point
    // + nPrev, B1 = p + nPrev, A2 = p + nNew, B2 = next point + nNew; written with
    // differences only, so large coordinates lose no precision.
    vec2<float> miter = nPrev;
    // For parallel directions (den 0), or a |k| beyond the reach limit, the miter stays nPrev, the
    // offset of the previous segment alone.
    const float den = cross(d_, dNew);
    if (den != 0.0f) {
      const float k = cross(d_ + nNew - nPrev, dNew) / den;
      if (std::fabs(k) <= kMaxMiterReach) {
        miter = nPrev - d_ + k * d_;
      }
    }
    // Keeps the + vertex on the same side as the previous pair so that the strip does not twist.
    if (s_ * cross(d_, miter) < 0)
      miter = -miter;
    s_ = cross(d_, miter);
    write(p + miter, h_ / 2, 0.0f);
    write(p - miter, h_ / 2, h_);
    d_ = dNew;
    n_ = nNew;
  }

  // Finishes at e along the current direction, extended by the half width. The doubled last vertex
  // detaches whatever follows.
  void endCap(const vec2<float>& e) {
    const float length = vectorLength(d_);
    vec2<float> n = normalOf(d_, length);
    if (s_ * cross(d_, n) < 0)
      n = -n;
    const vec2<float> extended = e + (w_ / length) * d_;
    write(e + n, h_ / 2, 0.0f);
    write(e - n, h_ / 2, h_);
    write(extended + n, 0.0f, 0.0f);
    write(extended - n, 0.0f, h_);
    write(extended - n, 0.0f, h_);
  }

 private:
  vec2<float> normalOf(const vec2<float>& d, float length) const {
    return {-d.y * w_ / length, d.x * w_ / length};
  }

  void write(const vec2<float>& p, float u, float v) {
    positions_.push_back(p.x);
    positions_.push_back(p.y);
    texture_.push_back(u);
    texture_.push_back(v);
  }

  std::vector<float>& positions_;
  std::vector<float>& texture_;
  float w_;
  float h_;
  vec2<float> d_{};
  vec2<float> n_{};
  float s_ = 0.0f;
};

// Turn from the previous to the new direction in [−π, π]; the new angle in single
// precision, the previous in double, rounded to single after each step.
float turnAngle(const vec2<float>& previous, const vec2<float>& next) {
  const float nextAngle = std::atan2(next.y, next.x);
  const double previousAngle = std::atan2(static_cast<double>(previous.y), previous.x);
  float turn = static_cast<float>(nextAngle - previousAngle);
  // Wraps once into [−π, π]. Example: previous at 3 rad and next at −3 rad give −6, which becomes
  // about 0.283.
  if (turn > std::numbers::pi_v<float>) {
    turn = static_cast<float>(turn - 2 * std::numbers::pi);
  } else if (turn < -std::numbers::pi_v<float>) {
    turn = static_cast<float>(turn + 2 * std::numbers::pi);
  }
  return turn;
}

}  // namespace

template <typename T>
void appendThickPolyline(const vec2<T>* points, int count, std::vector<float>& positions,
                         std::vector<float>& texture, float halfWidth, float textureHeight,
                         int turnMode, PartRange* range) {
  // Four floats per vertex when both outputs are the same vector, two otherwise.
  openPartRange(range, positions, &positions == &texture ? 4 : 2);
  if (points == nullptr || count <= 0) {
    return;
  }
  std::vector<vec2<T>> line;
  line.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Exact repeats are dropped so that no segment between consecutive points has zero length.
    if (line.empty() || !(points[i] == line.back())) {
      line.push_back(points[i]);
    }
  }
  std::size_t first = 0;
  std::size_t last = line.size() - 1;
  // Float lines also lose near-coincident points at either end, as pointsCoincide judges them.
  if constexpr (std::is_floating_point_v<T>) {
    while (first < last && pointsCoincide(line[first], line[first + 1]))
      ++first;
    while (first < last && pointsCoincide(line[last - 1], line[last]))
      --last;
  }
  // Fewer than two distinct points are left, so nothing is drawn.
  if (first >= last) {
    return;
  }

  ThickLineWriter writer(positions, texture, halfWidth, textureHeight);
  writer.startCap(toFloatPoint(line[first]), pointDifference(line[first], line[first + 1]));
  for (std::size_t o = first + 1; o < last; ++o) {
    const vec2<float> p = toFloatPoint(line[o]);
    const vec2<float> dPrev = writer.direction();
    const vec2<float> dNew = pointDifference(line[o], line[o + 1]);
    // In mode 1 a turn up to 3π/4 joins. A sharper turn, or any turn in other modes, goes to the
    // right-angle test, and only turns past a right angle split.
    bool joins = turnMode == 1 && std::fabs(turnAngle(dPrev, dNew)) <= kJoinTurnLimit;
    if (!joins) {
      const vec2<float> n = writer.normal();
      // Directions more than a right angle apart: the offset lines cannot meet nearby.
      if (cross(dPrev, n) * (dNew.y * n.x - dNew.x * n.y) > 0) {
        writer.endCap(p);
        writer.startCap(p, dNew);
        continue;
      }
    }
    if (dNew.x != 0.0f || dNew.y != 0.0f) {
      writer.join(p, dNew);
    }
  }
  writer.endCap(toFloatPoint(line[last]));
  closePartRange(range, positions);
}

template void appendThickPolyline<int>(const vec2<int>*, int, std::vector<float>&,
                                       std::vector<float>&, float, float, int, PartRange*);
template void appendThickPolyline<float>(const vec2<float>*, int, std::vector<float>&,
                                         std::vector<float>&, float, float, int, PartRange*);
