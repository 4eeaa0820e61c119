// Strip geometry, fragment stage (programs 5 and 6): program 6 fills the strip with u_color and
// antialiases its two long edges over u_antialias; program 5 (USE_TEXTURE) draws s_texture
// times u_color, at (a_segment x u_tiling.x, t x u_tiling.y) where t runs from 0 on the -1
// side to 1 on the +1 side.
uniform vec4 u_color;
uniform mediump vec2 u_uniforms;
#ifdef USE_TEXTURE
uniform sampler2D s_texture;
uniform vec2 u_tiling;
varying highp float v_along;
#else
uniform mediump float u_antialias;
#endif

varying highp float v_across;
varying highp float v_nearInverseW;

void main() {
    float near = lineNearFactor(v_nearInverseW, gl_FragCoord.w);
    float halfWidth = u_uniforms.x * near;
#ifdef USE_TEXTURE
    if (abs(v_across) > halfWidth) {
        discard;
    }
    float across = halfWidth > 0.0 ? 0.5 + 0.5 * v_across / halfWidth : 0.5;
    gl_FragColor = u_color * texture2D(s_texture, vec2(v_along, across) * u_tiling);
#else
    float coverage = lineCoverage(abs(v_across) - halfWidth, u_antialias * near);
    if (coverage <= 0.0) {
        discard;
    }
    gl_FragColor = vec4(u_color.rgb, u_color.a * coverage);
#endif
}
