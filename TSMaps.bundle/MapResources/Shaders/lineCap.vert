// Caps of the strip geometry, vertex stage (program 7): six vertices (two triangles) at each
// end of a strip.
//
// a_position   the anchor: the strip's first or last point
// a_lineCoord  the corner code c: the sign is the side (as the strip's +1 side), even codes
//              (2, 4) belong to the start cap, odd ones (1, 3) to the end cap, and |c| >= 3
//              lies the cap half width beyond the anchor
// a_tangents   the outward direction (radians): away from the line
//
// u_uniforms is (cap half width, start cap type, end cap type); the cap is moved by
// u_line_offset as the strip is. Types: 0 none, 1 round, 2 square; any other value draws as 0.
// u_znear as in solidLineSquare.vert.
attribute vec4 a_position;
attribute float a_lineCoord;
attribute float a_tangents;

// Uniforms the fragment stage reads too are declared mediump in both stages: the two
// declarations must agree.
uniform mat4 u_mvp_matrix;
uniform mediump vec3 u_uniforms;
uniform float u_scale;
uniform float u_line_offset;
uniform mediump float u_antialias;
uniform float u_znear;

// The point relative to the anchor: x outward, y across (style screen units); and the type.
varying highp vec2 v_local;
varying float v_capType;
// 1 / w at the window depth u_znear, 0 without it (see lineHelpers.frag).
varying highp float v_nearInverseW;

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
    float code = a_lineCoord;
    float magnitude = floor(abs(code) + 0.5);
    bool startCap = mod(magnitude, 2.0) == 0.0;
    float type = floor((startCap ? u_uniforms.y : u_uniforms.z) + 0.5);
    v_capType = (type == 1.0 || type == 2.0) ? type : 0.0;

    float reach = max(u_uniforms.x, 0.0) + max(u_antialias, 0.0);
    float outward = magnitude >= 3.0 ? reach : 0.0;
    float across = sign(code) * reach;
    vec2 direction = vec2(cos(a_tangents), sin(a_tangents));
    // The strip's +1 side: right of the direction of travel, which points back into the line
    // at the start and out of it at the end.
    vec2 plusSide = startCap ? vec2(-direction.y, direction.x) : vec2(direction.y, -direction.x);
    float toModel = u_scale > 0.0 ? 1.0 / u_scale : 0.0;
    vec4 anchorClip = u_mvp_matrix * vec4(a_position.xyz, 1.0);
    vec2 extrusion = (direction * outward + plusSide * (across + u_line_offset)) * toModel;
    gl_Position = u_mvp_matrix * vec4(a_position.xy + extrusion, a_position.z, 1.0);
    v_local = vec2(outward, across);
    v_nearInverseW = nearInverseW(anchorClip);
}
