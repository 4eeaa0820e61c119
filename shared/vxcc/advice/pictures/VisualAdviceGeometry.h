#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"
#include "shared/vxcc/advice/pictures/VisualAdviceStyle.h"
#include "shared/vxcc/base/projection/Vec2.h"

// The flat shapes of a crossing picture: the approach, the street to take with its arrow
// head, the other streets, and the rings of roundabouts and U-turns, sized by a style. A
// geometry is built once per descriptor and then only read: rasterised into pixels for the
// PNG files, or drawn with GL into a frame.
class VisualAdviceGeometry {
 public:
  // Minimum x, minimum y, maximum x, maximum y.
  struct Box {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
  };
  // A bar from the junction outwards along +x, then turned by `angle` degrees and moved by
  // (x, y). The points are before the turn.
  struct Street {
    float width = 0.0f;
    float length = 0.0f;
    float angle = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    std::array<vec2<float>, 4> points{};
    Box box;
  };
  // A chevron at the end of a street of `length`, turned and moved like a street.
  struct ArrowHead {
    float tip = 0.0f;
    float notch = 0.0f;
    float headWidth = 0.0f;
    float barb = 0.0f;
    float length = 0.0f;
    float angle = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    std::array<vec2<float>, 6> points{};
    Box box;
  };
  // A fan about the origin: the centre, then the rim from `start` to `end` (radians).
  struct Arc {
    float radius = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    std::vector<vec2<float>> points;
    Box box;
  };

  static constexpr int kArcPoints = 36;
  // Raster sides above this are refused, whatever the style asks for.
  static constexpr uint32_t kMaxRasterSide = 4096;

  // Keeps the style (the defaults at scale 1 without one), makes the background square and
  // builds when a descriptor is given.
  VisualAdviceGeometry();
  explicit VisualAdviceGeometry(const VisualAdviceStyle& style);
  VisualAdviceGeometry(const VXCrossingDescriptor& descriptor, const VisualAdviceStyle& style);

  // Replaces every part with those of the descriptor.
  void build(const VXCrossingDescriptor& descriptor);
  // Takes the style (its overlap settings among others) and fills a new raster of
  // 2 × width by 2 × height RGBA pixels, rows from the bottom of the picture up. Mode 1 draws
  // a crossing as a straight view. Empty when not built, for a side of 0 or above
  // kMaxRasterSide, or when the memory cannot be had.
  std::vector<uint8_t> rasterize(const VisualAdviceStyle& style, int mode);
  // GL thread: the picture through the GL layer's plain program in the current matrices, one
  // geometry unit to one unit of the model-view. Nothing when not built.
  void draw() const;

  bool built() const { return built_; }
  const VisualAdviceStyle& style() const { return style_; }
  const Box& box() const { return box_; }
  float verticalOffset() const { return verticalOffset_; }
  const Street& approach() const { return approach_; }
  const Street& route() const { return route_; }
  const ArrowHead& arrowHead() const { return arrowHead_; }
  const std::vector<Street>& allowedStreets() const { return allowedStreets_; }
  const std::vector<Street>& forbiddenStreets() const { return forbiddenStreets_; }
  // The roundabout's path arc and its second arc.
  const Arc& pathArc() const { return pathArc_; }
  const Arc& secondArc() const { return secondArc_; }
  // The roundabout's ring, or the U-turn's outer bend.
  const Arc& outerDisc() const { return outerDisc_; }
  // The junction disc, the roundabout's island or the U-turn's inner bend.
  const Arc& innerDisc() const { return innerDisc_; }
  const std::array<vec2<float>, 4>& background() const { return background_; }

  // The parts, angles in degrees. A street's or arrow's angle is wrapped into (-360, 360)
  // first, so a huge one keeps its direction; one that is not finite gives points that are not
  // finite, which the raster and the GL draw leave out.
  static Street makeStreet(float width, float length, float angle, float x, float y);
  static ArrowHead makeArrowHead(float tip, float notch, float headWidth, float barb, float length,
                                 float angle, float x, float y);
  // At least 10 rim points; an end beyond ±720 is wrapped like a street's angle, the end gains
  // 360 when below the start, and a sweep of 342 degrees or more repeats the first rim point
  // to close the fan.
  static Arc makeArc(float radius, int count, float start, float end);

 private:
  // One shape to fill in drawing order: its points before the turn by `angle` degrees and
  // the move by (x, y), and its colour.
  struct Shape {
    const vec2<float>* points = nullptr;
    std::size_t count = 0;
    float angle = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    GLColor colour;
  };
  void makeBackground();
  void buildCrossing();
  void buildRoundabout();
  void buildUTurn();
  void centre();
  void extendBox(float x, float y);
  bool approachFades() const;
  bool secondArcShown() const;
  // The shapes in drawing order. A crossing's straight view (rasterize's mode 1) passes its
  // two streets; `fade` applies the overlap rule to the approach.
  std::vector<Shape> shapes(const Street* straightApproach, const Street* straightRoute,
                            bool fade) const;

  bool built_ = false;
  VXCrossingDescriptor crossing_;
  VisualAdviceStyle style_;
  Street approach_;
  Street route_;
  ArrowHead arrowHead_;
  std::vector<Street> allowedStreets_;
  std::vector<Street> forbiddenStreets_;
  Arc pathArc_;
  Arc secondArc_;
  Arc outerDisc_;
  Arc innerDisc_;
  std::array<vec2<float>, 4> background_{};
  Box box_;
  float verticalOffset_ = 0.0f;
};
