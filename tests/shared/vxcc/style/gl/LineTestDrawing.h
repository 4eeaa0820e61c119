#pragma once

#include <initializer_list>
#include <vector>

#include "platform/image/RGBAImage.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/LineStreams.h"

// Drawing the test streams through the shader library, and the ideal shapes their pixels are
// held against. GL thread only.

// Projection: pixels of a width × height target, y up; model-view: identity.
void usePixelProjection(ShaderLibrary& library, int width, int height);
// Sets a holder of the current program; nothing when it has none.
void setUniform(ShaderLibrary& library, int slot, std::initializer_list<float> values);

void drawSegmentStream(ShaderLibrary& library, const std::vector<float>& stream,
                       const std::vector<float>* segmentValues = nullptr);
void drawStripStream(ShaderLibrary& library, const std::vector<float>& stream, bool textured);
void drawCapStream(ShaderLibrary& library, const std::vector<float>& stream);

// A union of convex polygons and discs, in pixels.
class IdealShape {
 public:
  void addPolygon(std::vector<LinePoint> corners);
  void addDisc(LinePoint centre, float radius);
  // The band of half width w around a segment, without its ends' pieces.
  void addSegmentBand(LinePoint from, LinePoint to, float halfWidth);
  bool contains(float x, float y) const;
  // The pixel centre and a ring of radius 1 around it all inside, or all outside.
  bool insideByOnePixel(int x, int y) const;
  bool outsideByOnePixel(int x, int y) const;

 private:
  std::vector<std::vector<LinePoint>> polygons_;
  std::vector<std::pair<LinePoint, float>> discs_;
};

// A polyline's shape with the given join (1 round, 2 miter, 3 bevel), miter limit and caps
// (0 none, 1 round, 2 square).
IdealShape polylineShape(const std::vector<LinePoint>& points, float halfWidth, int join,
                         float miterLimit, int startCap, int endCap);

// Pixels (GL coordinates) that break the rule: 1 px inside reads `inside`, 1 px outside reads
// `outside`; a few of them are described in `report`.
int countRuleBreaks(const platform::RGBAImage& image, const IdealShape& shape, RGBA inside,
                    RGBA outside, std::string* report);
