// Segment geometry, fragment stage of the solid line programs (3 and 4): the body in u_color,
// the outline (u_outline_width wide, outside the body) in u_outline_color, each segment's half
// of its joins, the line's caps, antialiased edges. See lineHelpers.frag for the shapes.
//
// BLEND_MODE 2 (program 4) is a multiply: the colour already in the framebuffer, read through
// framebuffer fetch, is multiplied by the line colour, weighted by the line's alpha and
// coverage (a white or transparent line changes nothing, an opaque red one keeps only the red
// of what lies below). It writes an opaque result, so the frame's alpha blending passes it on
// unchanged.
#ifdef BLEND_MODE
#if BLEND_MODE == 2
#extension GL_EXT_shader_framebuffer_fetch : require
#endif
#endif

uniform vec4 u_color;
uniform vec4 u_outline_color;

varying highp vec2 v_position;
varying highp vec2 v_corners;
varying vec4 v_halfTurns;
varying highp vec3 v_ends;
varying highp vec3 v_widths;
varying highp float v_nearInverseW;

void main() {
    LineSegment segment = lineSegment(v_position, v_corners, v_halfTurns, v_ends);
    if (!lineSegmentOwns(segment)) {
        discard;
    }
    vec3 widths = v_widths * lineNearFactor(v_nearInverseW, gl_FragCoord.w);
    float bodyDistance = lineSegmentDistance(segment, widths.x);
    float outerDistance = lineSegmentDistance(segment, widths.y);
    vec4 colour = lineColour(bodyDistance, outerDistance, widths.z, u_color, u_outline_color);
    if (colour.a <= 0.0) {
        discard;
    }
#ifdef BLEND_MODE
#if BLEND_MODE == 2
    vec3 below = gl_LastFragData[0].rgb;
    gl_FragColor = vec4(below * mix(vec3(1.0), colour.rgb, colour.a), 1.0);
#else
    gl_FragColor = colour;
#endif
#else
    gl_FragColor = colour;
#endif
}
