// Fixed pipeline, fragment stage (programs 0 and 1).
// Program 0 multiplies the colour by s_texture while enable_s_texture is set.
// USE_GL_ALPHA_SUPPORT (program 1): the texture carries coverage only (glyphs, alpha icons,
// digit strips), so the colour's alpha is always multiplied by the texture's alpha.
uniform sampler2D s_texture;
#ifndef USE_GL_ALPHA_SUPPORT
uniform bool enable_s_texture;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

void main() {
#ifdef USE_GL_ALPHA_SUPPORT
    gl_FragColor = vec4(v_color.rgb, v_color.a * texture2D(s_texture, v_texCoord).a);
#else
    if (enable_s_texture) {
        gl_FragColor = v_color * texture2D(s_texture, v_texCoord);
    } else {
        gl_FragColor = v_color;
    }
#endif
}
