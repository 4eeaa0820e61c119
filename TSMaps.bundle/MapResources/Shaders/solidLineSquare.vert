// Strip geometry, vertex stage (programs 5 and 6): a line drawn as one triangle strip whose
// vertices the builder wrote in pairs, one on each side of the centre line; joins are mitred
// by the builder.
//
// a_position   the anchor (x, y, and a height when given)
// a_lineCoord  the side factor s: +1 or -1, or +-1/cos(K/2) at a join that turns by K
// a_tangents   the normal angle n (radians): the vertex lands at
//              anchor + (s x half width + |s| x u_line_offset) / u_scale x (cos n, sin n)
// a_segment    USE_TEXTURE (program 5): the texture coordinate along the line
//
// u_uniforms is (half width, join type) in style screen units; the join type is the
// builder's business. Without USE_TEXTURE the strip is widened by u_antialias so that its
// edges can be antialiased; program 5 draws its texture to the hard edge.
//
// u_znear: 0 draws exactly the 2D result; in 3D the parts of the strip nearer than that window
// depth keep the screen width they have there (see line.vert).
attribute vec4 a_position;
attribute float a_lineCoord;
attribute float a_tangents;
#ifdef USE_TEXTURE
attribute float a_segment;
varying highp float v_along;
#else
uniform mediump float u_antialias;
#endif

// Uniforms the fragment stage reads too are declared mediump in both stages: the two
// declarations must agree.
uniform mat4 u_mvp_matrix;
uniform mediump vec2 u_uniforms;
uniform float u_scale;
uniform float u_line_offset;
uniform float u_znear;

// Distance from the centre line across the strip, in style screen units. It is the same at
// both vertices of an edge, miter vertices included, so it interpolates to the true distance.
varying highp float v_across;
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
    float s = a_lineCoord;
    float side = sign(s);
#ifdef USE_TEXTURE
    float band = 0.0;
    v_along = a_segment;
#else
    float band = max(u_antialias, 0.0);
#endif
    float reach = max(u_uniforms.x, 0.0) + band;
    float toModel = u_scale > 0.0 ? 1.0 / u_scale : 0.0;
    vec2 normal = vec2(cos(a_tangents), sin(a_tangents));
    vec4 anchorClip = u_mvp_matrix * vec4(a_position.xyz, 1.0);
    vec2 extrusion = normal * (s * reach + abs(s) * u_line_offset) * toModel;
    gl_Position = u_mvp_matrix * vec4(a_position.xy + extrusion, a_position.z, 1.0);
    v_across = side * reach;
    v_nearInverseW = nearInverseW(anchorClip);
}
