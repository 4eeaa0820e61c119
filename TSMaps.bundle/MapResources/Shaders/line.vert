// Segment geometry, vertex stage (programs 3, 4, 8 and 9): every segment of a line is a quad of
// two triangles whose four corners all sit on the segment's two anchors. This stage pushes
// each corner out far enough to hold the segment's body, its outline, its half of each join
// (or its cap) and the antialiasing band; the fragment stage cuts the shape out of the quad.
//
// a_position   the anchor (x, y, and a height when given)
// a_lineCoord  (e, s): e < 0 at the segment's start anchor, e > 0 at its end anchor; |e| = 9
//              marks the line's start (start cap, u_uniforms.z), |e| = 4 the line's end (end
//              cap, u_uniforms.w), any other size a join of type u_uniforms.y. The sign of s is
//              the side (+1 is the right of the direction of travel), |s| the segment length.
// a_tangents   directions (radians) of the segments arriving at and leaving the anchor
// a_angles     the turns at the segment's start and end (radians, left turns positive)
// a_segment    distance along the line at the segment start, already reduced modulo the dash
//              period (USE_SEGMENT_ATTRIBUTE, the dashed programs)
//
// u_uniforms (half width, join type, start cap, end cap) and u_outline_width, u_line_offset
// and u_antialias are style screen units; dividing by u_scale gives model units. A positive
// u_line_offset moves the line towards the +1 side. Programs without an outline leave
// u_outline_width at 0.
//
// Defines: USE_SEGMENT_ATTRIBUTE reads a_segment for the dashes. USE_ANGLE with
// OVERLAP_ANGLE_THRESHOLD (degrees): joins turning less than the threshold are mitred whatever
// the join type, so that a dash running over a slight bend keeps its outline straight.
// USE_OUTLINE needs nothing here: the quad always makes room for u_outline_width.
//
// u_znear: 0 draws exactly the 2D result. In 3D it is the window depth of the ground at the
// lower edge of the view; parts of a line nearer than that keep the screen width they have
// there, so lines running off the bottom of the view do not swell towards the eye.
attribute vec4 a_position;
attribute vec2 a_lineCoord;
attribute vec2 a_tangents;
attribute vec2 a_angles;
#ifdef USE_SEGMENT_ATTRIBUTE
attribute float a_segment;
varying highp float v_distance;
#endif

uniform mat4 u_mvp_matrix;
uniform vec4 u_uniforms;
uniform float u_outline_width;
uniform float u_scale;
uniform float u_line_offset;
uniform float u_antialias;
uniform float u_miter_limit;
uniform float u_znear;

// The point in the segment frame: x along the segment from its start anchor, y to the left of
// the centre line moved by the offset.
varying highp vec2 v_position;
// x of the start and end corner points.
varying highp vec2 v_corners;
// Half of each end's turn as (cos, sin), start then end, as seen leaving the end.
varying vec4 v_halfTurns;
// start code x w, end code x (1 - w), w: 1 at the start anchor, 0 at the end anchor.
varying highp vec3 v_ends;
// Half width of the body, half width with the outline, antialiasing band (model units).
varying highp vec3 v_widths;
// 1 / w at the window depth u_znear, 0 without it (see lineHelpers.frag).
varying highp float v_nearInverseW;

const float LINE_START_MARK = 9.0;
const float LINE_END_MARK = 4.0;
// Beyond this a corner point would run off to infinity near a U-turn.
const float MAX_TAN = 8.0;

float capCode(float value) {
    float type = floor(value + 0.5);
    return (type == 1.0 || type == 2.0) ? type : 0.0;
}

float joinCode(float turn) {
#ifdef USE_ANGLE
    if (abs(turn) < radians(OVERLAP_ANGLE_THRESHOLD)) {
        return 3.0;
    }
#endif
    float join = floor(u_uniforms.y + 0.5);
    if (join == 2.0) {
        return cos(0.5 * turn) * u_miter_limit >= 1.0 ? 3.0 : 4.0;
    }
    return join == 3.0 ? 4.0 : 5.0;
}

float clampedTan(float angle) {
    return clamp(tan(angle), -MAX_TAN, MAX_TAN);
}

float nearInverseW(vec4 anchorClip) {
    if (u_znear <= 0.0) {
        return 0.0;
    }
    // Window depth is a + b / w for every point of a perspective view: the anchor and the
    // point one model unit above it give a and b, and with them 1 / w at depth u_znear.
    vec4 raised = anchorClip + u_mvp_matrix[2];
    float inverseW = 1.0 / anchorClip.w;
    float raisedInverseW = 1.0 / raised.w;
    if (abs(inverseW - raisedInverseW) < 1.0e-12) {
        return 0.0;
    }
    float depth = anchorClip.z * inverseW;
    float b = (depth - raised.z * raisedInverseW) / (inverseW - raisedInverseW);
    float a = depth - b * inverseW;
    return max((2.0 * u_znear - 1.0 - a) / b, 0.0);
}

void main() {
    bool atEnd = a_lineCoord.x > 0.0;
    float mark = abs(a_lineCoord.x);
    float side = sign(a_lineCoord.y);
    float segmentLength = abs(a_lineCoord.y);
    float direction = atEnd ? a_tangents.x : a_tangents.y;
    vec2 along = vec2(cos(direction), sin(direction));
    vec2 left = vec2(-along.y, along.x);

    float toModel = u_scale > 0.0 ? 1.0 / u_scale : 0.0;
    float body = max(u_uniforms.x, 0.0) * toModel;
    float outer = body + max(u_outline_width, 0.0) * toModel;
    float band = max(u_antialias, 0.0) * toModel;
    float offset = u_line_offset * toModel;

    float startTurn = a_angles.x;
    float endTurn = a_angles.y;
    float startCode = abs(mark - LINE_START_MARK) < 0.5 ? capCode(u_uniforms.z) : joinCode(startTurn);
    float endCode = abs(mark - LINE_END_MARK) < 0.5 ? capCode(u_uniforms.w) : joinCode(endTurn);
    float code = atEnd ? endCode : startCode;
    float turn = atEnd ? endTurn : startTurn;

    // This anchor's reach beyond itself: its corner point's shift, then the miter tip, a cap or
    // a join's round or bevel part, and the antialiasing band.
    float reach = outer + band;
    float shift = abs(offset * clampedTan(0.5 * turn));
    float tip = code == 3.0 ? reach * max(1.0, abs(clampedTan(0.5 * turn))) : reach;
    float beyond = shift + tip + band;

    float x = atEnd ? segmentLength + beyond : -beyond;
    float y = -side * reach;
    float fromAnchor = atEnd ? beyond : -beyond;

    vec4 anchorClip = u_mvp_matrix * vec4(a_position.xyz, 1.0);
    vec2 extrusion = along * fromAnchor + left * (y - offset);
    gl_Position = u_mvp_matrix * vec4(a_position.xy + extrusion, a_position.z, 1.0);
    v_nearInverseW = nearInverseW(anchorClip);

    v_position = vec2(x, y);
    v_corners = vec2(-offset * clampedTan(0.5 * startTurn),
                     segmentLength + offset * clampedTan(0.5 * endTurn));
    v_halfTurns = vec4(cos(0.5 * startTurn), -sin(0.5 * startTurn), cos(0.5 * endTurn),
                       sin(0.5 * endTurn));
    float startWeight = atEnd ? 0.0 : 1.0;
    v_ends = vec3(startCode * startWeight, endCode * (1.0 - startWeight), startWeight);
    v_widths = vec3(body, outer, band);
#ifdef USE_SEGMENT_ATTRIBUTE
    v_distance = a_segment;
#endif
}
