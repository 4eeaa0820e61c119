// Smoothing program (2), vertex stage. Callers pass positions already in the projection's
// space: there is no model-view here, only u_proj_matrix.
attribute vec4 a_position;
attribute vec2 a_texCoord;

uniform mat4 u_proj_matrix;

varying vec2 v_texCoord;

void main() {
    gl_Position = u_proj_matrix * a_position;
    v_texCoord = a_texCoord;
}
