// Caps of the strip geometry, fragment stage (program 7): a half disc (type 1) or a half
// square (type 2) of the cap half width beyond the anchor, in u_color, antialiased over
// u_antialias like the strip's edges; type 0 draws nothing.
uniform vec4 u_color;
uniform mediump vec3 u_uniforms;
uniform mediump float u_antialias;

varying highp vec2 v_local;
varying float v_capType;
varying highp float v_nearInverseW;

void main() {
    float near = lineNearFactor(v_nearInverseW, gl_FragCoord.w);
    float radius = u_uniforms.x * near;
    float distance;
    if (v_capType > 1.5) {
        distance = max(v_local.x - radius, abs(v_local.y) - radius);
    } else if (v_capType > 0.5) {
        distance = length(v_local) - radius;
    } else {
        discard;
    }
    float coverage = lineCoverage(distance, u_antialias * near);
    if (coverage <= 0.0) {
        discard;
    }
    gl_FragColor = vec4(u_color.rgb, u_color.a * coverage);
}
