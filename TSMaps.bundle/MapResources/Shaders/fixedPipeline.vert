// Fixed pipeline, vertex stage (programs 0 and 1).
// Positions: u_mvp_matrix x a_position. Colour: a_color per vertex while enable_v_color is set,
// u_color for every vertex otherwise. Texture coordinates: (u_tex_matrix x (a_texCoord, 0, 1)).xy.
// Points are u_point_size pixels wide.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform mat4 u_mvp_matrix;
uniform mat4 u_tex_matrix;
uniform vec4 u_color;
uniform bool enable_v_color;
uniform float u_point_size;

varying vec4 v_color;
varying vec2 v_texCoord;

void main() {
    gl_Position = u_mvp_matrix * a_position;
    v_color = enable_v_color ? a_color : u_color;
    v_texCoord = (u_tex_matrix * vec4(a_texCoord, 0.0, 1.0)).xy;
    gl_PointSize = u_point_size;
}
