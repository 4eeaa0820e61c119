// Strip geometry, fragment stage (programs 5 and 6): program 6 fills the strip with u_color and
// antialiases its two long edges over u_antialias; program 5 (USE_TEXTURE) draws s_texture
// times u_color, at (a_segment x u_tiling.x, t x u_tiling.y) where t runs from 0 on the -1
// side to 1 on the +1 side.
uniform vec4 u_color;
uniform mediump vec2 u_uniforms;
#ifdef USE_TEXTURE
uniform sampler2D s_texture;
uniform vec2 u_tiling;
varying highp vec2 v_texCoord;
#else
uniform mediump float u_antialias;
#endif

varying highp float v_across;

void main() {
#ifdef USE_TEXTURE
    gl_FragColor = u_color * texture2D(s_texture, v_texCoord * u_tiling);
#else
    float coverage = lineCoverage(abs(v_across) - u_uniforms.x, u_antialias);
    if (coverage <= 0.0) {
        discard;
    }
    gl_FragColor = vec4(u_color.rgb, u_color.a * coverage);
#endif
}
