// Segment geometry, fragment stage of the dashed line programs (8, and 9 with USE_OUTLINE):
// the solid line's shape (lineHelpers.frag), cut into dashes.
//
// One dash-pattern unit is one whole line width (body and both outlines), so a pattern of
// period P repeats every P line widths. The point's place along the line, in pattern units, is
// (v_distance + x) / unit + u_dash_settings.x, taken modulo the period. Its pattern texel
// (nearest boundary, side, dash start, dash end) gives the dash nearest to it:
// - atlas mode: row u_dash_settings.y of s_dash_atlas (texture unit 0), period from
//   s_dash_period (unit 1);
// - uniform mode (UNIFORM_DASH_LENGTH defined): u_dash_pattern, one row of
//   UNIFORM_DASH_LENGTH texels, and u_dash_period. ARRAY_INDEXING, where defined, reads the
//   array through constant indexes for compilers that refuse variable ones.
// The dash ends take the cap types u_dash_settings.z (start) and .w (end). With an outline
// (USE_OUTLINE), u_outline_color rims each dash on every side.
uniform vec4 u_color;
#ifdef USE_OUTLINE
uniform vec4 u_outline_color;
#endif
uniform vec4 u_dash_settings;
#ifdef UNIFORM_DASH_LENGTH
uniform vec4 u_dash_pattern[UNIFORM_DASH_LENGTH];
uniform float u_dash_period;
#else
uniform sampler2D s_dash_atlas;
uniform sampler2D s_dash_period;
#endif

varying highp vec2 v_position;
varying highp vec2 v_corners;
varying vec4 v_halfTurns;
varying highp vec3 v_ends;
varying highp vec3 v_widths;
varying highp float v_distance;
varying highp float v_nearInverseW;

// A row's texture coordinate lies on the row's lower edge; the bias keeps the lookup inside
// the row for atlases of up to 4096 rows.
const float ROW_BIAS = 1.0 / 8192.0;

vec4 patternTexel(float place, float period) {
#ifdef UNIFORM_DASH_LENGTH
    int index = int(clamp(floor(place / period * float(UNIFORM_DASH_LENGTH - 1) + 0.5), 0.0,
                          float(UNIFORM_DASH_LENGTH - 1)));
    vec4 texel;
#ifdef ARRAY_INDEXING
    texel = ARRAY_INDEXING(u_dash_pattern, index)
#else
    texel = u_dash_pattern[index];
#endif
    return texel;
#else
    return texture2D(s_dash_atlas, vec2(place / period, u_dash_settings.y + ROW_BIAS));
#endif
}

float patternPeriod() {
#ifdef UNIFORM_DASH_LENGTH
    return u_dash_period;
#else
    return texture2D(s_dash_period, vec2(0.5, u_dash_settings.y + ROW_BIAS)).x;
#endif
}

// What one dash end adds to the distance: beyond is the distance past that end along the line
// (negative inside the dash), radius the half width of the shape drawn, outer the line's
// outer half width.
float dashEndDistance(float capType, float beyond, float across, float radius, float outer) {
    if (capType == 1.0) {
        return beyond > 0.0 ? length(vec2(beyond, across)) - radius : beyond - radius;
    }
    if (capType == 2.0) {
        return beyond - radius;
    }
    // Without a cap the dash ends where the pattern says, its body inset by the outline.
    return beyond + (outer - radius);
}

float dashDistance(highp vec2 position, highp float dashStart, highp float dashEnd, float radius,
                   float outer) {
    float startCap = lineCapType(u_dash_settings.z);
    float endCap = lineCapType(u_dash_settings.w);
    return max(dashEndDistance(startCap, dashStart - position.x, position.y, radius, outer),
               dashEndDistance(endCap, position.x - dashEnd, position.y, radius, outer));
}

void main() {
    LineSegment segment = lineSegment(v_position, v_corners, v_halfTurns, v_ends);
    if (!lineSegmentOwns(segment)) {
        discard;
    }
    // The pattern keeps its unit of one whole line width; only the shape shrinks near the eye.
    highp float unit = 2.0 * v_widths.y;
    vec3 widths = v_widths * lineNearFactor(v_nearInverseW, gl_FragCoord.w);
    float body = widths.x;
    float outer = widths.y;
    float bodyDistance = lineSegmentDistance(segment, body);
    float outerDistance = lineSegmentDistance(segment, outer);

    highp float period = patternPeriod();
    if (unit > 0.0 && period > 0.0) {
        // Past a join's corner point the pattern stands still: both segments then see the same
        // place in the pattern where they meet, and a dash is not cut along the bisector.
        highp vec2 along = v_position;
        if (segment.codeStart > 2.5) {
            along.x = max(along.x, v_corners.x);
        }
        if (segment.codeEnd > 2.5) {
            along.x = min(along.x, v_corners.y);
        }
        highp float place = mod((v_distance + along.x) / unit + u_dash_settings.x, period);
        vec4 texel = patternTexel(place, period);
        // The dash's ends along this segment's x axis.
        highp float dashStart = along.x + (texel.z - place) * unit;
        highp float dashEnd = along.x + (texel.w - place) * unit;
        bodyDistance = max(bodyDistance, dashDistance(along, dashStart, dashEnd, body, outer));
        outerDistance = max(outerDistance, dashDistance(along, dashStart, dashEnd, outer, outer));
    }
#ifdef USE_OUTLINE
    vec4 outlineColour = u_outline_color;
#else
    vec4 outlineColour = u_color;
#endif
    vec4 colour = lineColour(bodyDistance, outerDistance, widths.z, u_color, outlineColour);
    if (colour.a <= 0.0) {
        discard;
    }
    gl_FragColor = colour;
}
