#pragma once

#include <vector>

// The three vertex streams of wide lines, written here from the stream tables of the line
// geometry, independently of the engine's builders, so that a builder and the shaders cannot
// share one mistake. Points are anchors in model units; every stream is plain floats.

struct LinePoint {
  float x = 0.0f;
  float y = 0.0f;
};

// Strip stream: per vertex x, y, side factor, normal angle, and with a texture advance above
// 0 the texture coordinate (advance x distance along the line). Three vertices at the start,
// two per interior point (four at a turn sharper than 150 degrees), three at the end.
constexpr int kStripFloats = 4;
constexpr int kTexturedStripFloats = 5;
void appendStrip(std::vector<float>& out, const std::vector<LinePoint>& points,
                 float textureAdvance = 0.0f);

// Cap stream: per vertex x, y, corner code, direction angle; six vertices at each end.
constexpr int kCapFloats = 4;
void appendCaps(std::vector<float>& out, const std::vector<LinePoint>& points);

// Segment stream: per vertex x, y, e, s x length, arriving and leaving direction, start and
// end turn; six vertices (two triangles) per segment. A two-point line gets its midpoint.
// distances (when given) gets each vertex's distance along the line at its segment start.
constexpr int kSegmentFloats = 8;
enum class SegmentEnds {
  FirstMarked,  // only the first segment marks the line's start (-9 / +3)
  BothMarked,   // the last segment also marks the line's end (-2 / +4)
  JoinsOnly,    // no mark: every end is a join
};
void appendSegments(std::vector<float>& out, std::vector<float>* distances,
                    const std::vector<LinePoint>& points, SegmentEnds ends);
