#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/style/VXFeatureProperties.h"

class RenderQueue;
struct StyleContent;
struct VXStyle;

// What a build from a style record reads besides the record: the zoom and density it builds
// for, the view options and the style's tables.
struct StyleBuildContext {
  uint32_t zoom = 0;
  float density = 1.0f;
  bool view3D = false;
  bool terrain = false;
  // Lines wider than this many pixels are built as triangles.
  int thickLineThreshold = 16;
  // Areas drawn for a drawable object keep their fill colour over terrain.
  bool drawableObject = false;
  // The zoom tables and 3D factors; none reads no table.
  const StyleContent* content = nullptr;
};

// Dash, cap, join and blend settings of wide lines, copied from a line style.
struct LineStyleBlock {
  static constexpr int kDashed = 1;
  static constexpr int kCustomPatternRow = 13;

  int lineType = 0;
  int patternType = 0;
  int startCap = 1;
  int endCap = 1;
  int joinMode = 0;
  int blendMode = 0;
  std::string customDashPattern;
  int dashPatternIndex = 0;
  int dashStartCap = 1;
  int dashEndCap = 1;
};

// The texture a textured item carries; only the name and the scale are read by the builders.
struct ItemTexture {
  uint32_t name = 0;
  float scale = 1.0f;
  int32_t value = 0;
  float tilingX = 1.0f;
  float tilingY = 1.0f;
};

// One run of points of a spec: [first, end) of `points`, as one run or as `ringCount` rings.
struct PolylinePart {
  const std::vector<vec2<float>>* points = nullptr;
  float width = 0.0f;
  float offset = 0.0f;
  int first = 0;
  int end = 0;
  int gridFirst = 0;
  int gridEnd = 0;
  // Pre-triangulated parts (meshParts): vertex indices into [first, end).
  const uint16_t* indexBegin = nullptr;
  const uint16_t* indexEnd = nullptr;
  int ringCount = 1;
  const uint16_t* ringSizes = nullptr;
  float startZ = 0.0f;
  float endZ = 0.0f;

  int pointCount() const { return end - first; }
  // Null when the range lies outside the points.
  const vec2<float>* begin() const;
  // Whether the rings' sizes fit the range.
  bool ringsFit() const;
};

// The working state of the wide-line builder for one group of parts.
struct LineBuildParams {
  LineStyleBlock style;
  uint32_t vertexBytesBase = 0;
  uint32_t indexBytesBase = 0;
  float width = 0.0f;
  float outlineWidth = 0.0f;
  bool useOffsets = false;
  bool indexParts = true;
  bool textured = false;
  ItemTexture texture;
  int dimension = 2;
  const GLColor* colour = nullptr;
  const GLColor* outlineColour = nullptr;
  std::shared_ptr<const VXFeatureZoomTable> featureProperties;
  float offset = 0.0f;
  uint32_t segmentBase = 0;
  // Outlines are built as items of their own under the bodies.
  bool separateOutline = false;
};

// How one group of geometry (the points, lines or areas of one feature at one zoom) is
// drawn. Its owner resets it, fills it (from a style record or by hand), appends parts and
// builds it into a queue.
struct PipelineItemSpec {
  enum Kind : int { kPoints = 0, kLines = 1, kAreas = 2 };

  float scaledBaseWidth = 0.0f;
  float scaledWidth = 0.0f;
  float scaledOutlineWidth = 0.0f;
  std::shared_ptr<const VXFeatureZoomTable> featureStyle;
  std::shared_ptr<const VXFeatureZoomTable> scaledFeatureStyle;
  LineStyleBlock lineStyleBlock;
  int kind = kAreas;
  bool wide = false;
  bool filled = true;
  bool textured = false;
  ItemTexture texture;
  int dimension = 2;
  bool indexParts = true;
  bool byPartWidth = false;
  bool partOffsets = false;
  float lineWidth = 0.0f;
  float outlineWidth = 0.0f;
  float baseWidth = 1.0f;
  float scale = 1.0f;
  // Copied into the queue before building.
  int32_t zoomRangeMin = 0;
  int32_t zoomRangeMax = 0;
  float density = 1.0f;
  GLColor fillColour;
  GLColor outlineColour;
  std::vector<PolylinePart> parts;
  std::vector<PolylinePart> meshParts;
  LineBuildParams lineParams;
  uint32_t vertexBytesBase = 0;
  uint32_t indexBytesBase = 0;
  std::vector<vec2<float>> gridPoints;

  // Back to the defaults; the part lists are emptied.
  void reset();
  // Resets the spec and fills it from the first group the record has (line, area, point).
  // False when the record draws nothing. `filledArea` tells whether it is an area with a
  // fill. Without `useZoomTable` the spec is built for the context's zoom alone.
  bool fromStyle(const VXStyle& record, const StyleBuildContext& context, bool useZoomTable,
                 bool& filledArea);
  // Appends a part, and to gridPoints its points that change grid cell (cells of side
  // ceil(gridCell), at least 1), always with its first and last point.
  void addPolylinePart(const std::vector<vec2<float>>& points, float width, float offset,
                       int first, int end, const uint16_t* indexBegin = nullptr,
                       const uint16_t* indexEnd = nullptr, int ringCount = 1,
                       const uint16_t* ringSizes = nullptr, float startZ = 0.0f,
                       float endZ = 0.0f, float gridCell = 1.0f);
  // Builds `buildParts` (the spec's own parts when null) into the queue with the builder the
  // kind, the flags and the outline choose.
  void build(RenderQueue& queue, const std::vector<PolylinePart>* buildParts = nullptr);
};

// Thins a run for dashed lines: inner points within ceil(tolerance) of the last kept point
// replace it unless the turn there is sharp, farther ones are kept when they turn enough or
// lie far. Appends to `out`; false for an empty run.
bool simplifyPolyline(const vec2<float>* points, int count, float tolerance,
                      std::vector<vec2<float>>& out);
