#pragma once

#include <vector>

// A filled circle about the position marker as a triangle fan: the centre, the rim and the
// first rim point again, as x, y pairs in map units about the centre. Its vertices stay
// between frames and are built again only for a new radius.
class AccuracyCircle {
 public:
  static constexpr int kMinRimPoints = 360;
  static constexpr int kMaxRimPoints = 720;

  // The rim points of a circle of `radius`: five more per whole unit over 360, at most 720.
  // Any radius, NaN and infinities included, answers a count within those bounds.
  static int rimPointCount(float radius);

  // Builds the fan when it holds none or its radius differs from `radius`; true when built.
  bool update(float radius);
  const std::vector<float>& vertices() const { return vertices_; }
  float radius() const { return radius_; }
  // GL thread: the fan in the current matrices and colour.
  void draw() const;

 private:
  std::vector<float> vertices_;
  float radius_ = 0.0f;
};

// The heading circle's radius in map units for a heading mode: 64 for the fixed image (2);
// for the cone sized by the zoom (1), 20 (10 on screens above density 2) shrunk below zoom 14
// by the square root of 15 - zoom; 0 for any other mode. Then scaled by the density.
float headingCircleRadius(int mode, float zoom, float density);
