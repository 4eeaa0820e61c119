// Shapes shared by the fragment stages of the line programs (3 to 9). Nothing here reads a
// uniform or a varying: each program passes what it has.
//
// Units: widths are style screen units; the vertex stages divide them by u_scale, which gives
// model units, and the model-view turns those into pixels. Every distance below is in model
// units; a signed distance is negative inside a shape.
//
// Cap types (line ends and dash ends): 0 none, 1 round, 2 square; any other value draws as 0.
// Join types: 1 round, 2 miter, 3 bevel; any other value draws as 1. A miter whose tip would
// lie more than u_miter_limit half widths from the anchor is drawn as a bevel.
//
// Segment geometry passes each end of a segment as an end code:
//   0 cap none, 1 cap round, 2 cap square, 3 miter join, 4 bevel join, 5 round join,
// and describes the end in its own frame: the origin at the end's corner point (where the
// centre line, moved by the line offset, meets the join's bisector), x pointing out of the
// segment, y to the left. The turn t into the next segment (left turns positive) comes as
// (cos t/2, sin t/2), which is also the direction of the join's bisector normal.

const float END_CAP_NONE = 0.0;
const float END_CAP_ROUND = 1.0;
const float END_CAP_SQUARE = 2.0;
const float END_JOIN_MITER = 3.0;
const float END_JOIN_BEVEL = 4.0;
const float END_JOIN_ROUND = 5.0;

// In 3D, a line nearer to the eye than the window depth u_znear keeps the screen width it has
// at that depth: its widths shrink by w / w(u_znear). referenceInverseW is 1 / w(u_znear), 0
// when there is no such depth; fragmentInverseW is gl_FragCoord.w.
float lineNearFactor(highp float referenceInverseW, highp float fragmentInverseW) {
    if (referenceInverseW <= 0.0 || fragmentInverseW <= 0.0) {
        return 1.0;
    }
    return min(1.0, referenceInverseW / fragmentInverseW);
}

// How much of a pixel a shape covers, from its signed distance and the width of the
// antialiasing band (same units): fully inside from half the band in, nothing from half the
// band out.
float lineCoverage(float distance, float band) {
    if (band <= 0.0) {
        return distance <= 0.0 ? 1.0 : 0.0;
    }
    return clamp(0.5 - distance / band, 0.0, 1.0);
}

// 0, 1 or 2 from any cap value.
float lineCapType(float value) {
    float type = floor(value + 0.5);
    return (type == END_CAP_ROUND || type == END_CAP_SQUARE) ? type : END_CAP_NONE;
}

// The signed distance that one end adds to a segment of half width `radius`, for a point q in
// the end's frame. Behind the corner (q.x <= 0) the end does not limit the segment.
float lineEndDistance(float code, highp vec2 q, vec2 halfTurn, float radius) {
    if (code < 0.5) {
        return q.x;
    }
    if (code < 1.5 || code > 4.5) {
        return min(q.x, length(q) - radius);
    }
    if (code < 2.5) {
        return q.x - radius;
    }
    if (code < 3.5) {
        // A miter is bounded by the two outer edges and the bisector only.
        return -1.0e6;
    }
    // Bevel: the chord between the two outer corners lies radius x cos(t / 2) from the corner
    // point, across the outer side of the join.
    vec2 outward = sign(halfTurn.y) * vec2(halfTurn.y, -halfTurn.x);
    return min(q.x, dot(q, outward) - radius * halfTurn.x);
}

// A join's bisector splits its pixels between the two segments: each draws only its own side,
// so every pixel of a join is drawn once (blending and alpha stay right). The segment ending
// at a join keeps the bisector itself, the one starting there does not.
bool lineEndOwns(float code, highp vec2 q, vec2 halfTurn, bool keepsBisector) {
    if (code < 2.5) {
        return true;
    }
    float side = dot(q, halfTurn);
    return keepsBisector ? side <= 0.0 : side < 0.0;
}

// One segment of the segment geometry, rebuilt in the fragment stage.
struct LineSegment {
    highp vec2 position;  // x along the segment from its start anchor, y from the centre line
    highp vec2 qStart;    // the point in the start's end frame
    highp vec2 qEnd;      // the point in the end's end frame
    vec2 halfTurnStart;
    vec2 halfTurnEnd;
    float codeStart;
    float codeEnd;
};

// position: the point (segment frame); corners: x of the start and end corner points;
// halfTurns: each end's half turn as (cos, sin), start then end, as seen leaving the end;
// ends: start code x w, end code x (1 - w), and w, the weight of the start anchor at this
// point (each end's code is only known at its own anchor).
LineSegment lineSegment(highp vec2 position, highp vec2 corners, vec4 halfTurns,
                        highp vec3 ends) {
    LineSegment segment;
    segment.position = position;
    segment.qStart = vec2(corners.x - position.x, -position.y);
    segment.qEnd = vec2(position.x - corners.y, position.y);
    segment.halfTurnStart = halfTurns.xy;
    segment.halfTurnEnd = halfTurns.zw;
    float startWeight = ends.z;
    float endWeight = 1.0 - startWeight;
    segment.codeStart = startWeight > 1.0e-6 ? floor(ends.x / startWeight + 0.5) : END_JOIN_MITER;
    segment.codeEnd = endWeight > 1.0e-6 ? floor(ends.y / endWeight + 0.5) : END_JOIN_MITER;
    return segment;
}

bool lineSegmentOwns(LineSegment segment) {
    return lineEndOwns(segment.codeStart, segment.qStart, segment.halfTurnStart, false) &&
           lineEndOwns(segment.codeEnd, segment.qEnd, segment.halfTurnEnd, true);
}

// Signed distance of the point to the segment's shape of half width `radius`.
float lineSegmentDistance(LineSegment segment, float radius) {
    float band = abs(segment.position.y) - radius;
    float ends =
        max(lineEndDistance(segment.codeStart, segment.qStart, segment.halfTurnStart, radius),
            lineEndDistance(segment.codeEnd, segment.qEnd, segment.halfTurnEnd, radius));
    return max(band, ends);
}

// Colour of a line with a body of half width `body` inside an outline reaching `outer`: the
// outline colour between the two, antialiased at both edges. Alpha carries the coverage.
vec4 lineColour(float bodyDistance, float outerDistance, float band, vec4 bodyColour,
                vec4 outlineColour) {
    float outerCoverage = lineCoverage(outerDistance, band);
    float bodyCoverage = lineCoverage(bodyDistance, band);
    float bodyShare = outerCoverage > 0.0 ? clamp(bodyCoverage / outerCoverage, 0.0, 1.0) : 0.0;
    vec4 colour = mix(outlineColour, bodyColour, bodyShare);
    return vec4(colour.rgb, colour.a * outerCoverage);
}
