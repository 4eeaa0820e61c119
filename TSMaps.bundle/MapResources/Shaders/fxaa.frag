// Smoothing program (2), fragment stage: softens the staircase edges of a frame drawn into
// s_texture, whose texels are 1 / u_size apart. A texel whose four neighbours match it (no
// edge) is passed through unchanged. On an edge the texel is mixed with the two neighbours
// across the stronger luminance step, the more the further it stands from its neighbourhood.
uniform sampler2D s_texture;
uniform vec2 u_size;

varying vec2 v_texCoord;

// Below this luminance range a neighbourhood counts as flat.
const float FLAT_RANGE = 1.0 / 32.0;

float luminance(vec4 colour) {
    return dot(colour.rgb, vec3(0.299, 0.587, 0.114));
}

void main() {
    vec2 texel = 1.0 / u_size;
    vec4 centre = texture2D(s_texture, v_texCoord);
    vec4 north = texture2D(s_texture, v_texCoord + vec2(0.0, texel.y));
    vec4 south = texture2D(s_texture, v_texCoord - vec2(0.0, texel.y));
    vec4 east = texture2D(s_texture, v_texCoord + vec2(texel.x, 0.0));
    vec4 west = texture2D(s_texture, v_texCoord - vec2(texel.x, 0.0));

    float c = luminance(centre);
    float n = luminance(north);
    float s = luminance(south);
    float e = luminance(east);
    float w = luminance(west);
    float lowest = min(c, min(min(n, s), min(e, w)));
    float highest = max(c, max(max(n, s), max(e, w)));
    float range = highest - lowest;
    bool sameNeighbours = centre == north && centre == south && centre == east && centre == west;
    if (sameNeighbours || range < FLAT_RANGE) {
        gl_FragColor = centre;
        return;
    }
    // A vertical luminance step means a horizontal edge: mix with north and south.
    bool horizontalEdge = abs(n + s - 2.0 * c) >= abs(e + w - 2.0 * c);
    vec4 across = horizontalEdge ? 0.5 * (north + south) : 0.5 * (east + west);
    float amount = clamp(abs(0.25 * (n + s + e + w) - c) / range, 0.0, 1.0);
    gl_FragColor = mix(centre, across, amount);
}
