#pragma once

// The GL projection and unprojection in single precision, for the renderer,
// the view state, terrain and labels. Matrices are 16 floats in column-major
// order as OpenGL keeps them; a viewport is x, y, width, height; points are
// x, y, z.

// Object point to window coordinates; false when the clip-space w is 0.
bool projectToScreen(const float object[3], const float modelView[16], const float projection[16],
                     const int viewport[4], float window[3]);

// Window point to object coordinates; false when projection x model-view is
// singular, the viewport has no area, or the resulting w is 0.
bool unprojectFromScreen(const float window[3], const float modelView[16],
                         const float projection[16], const int viewport[4], float object[3]);

// The absolute window distances between the projections of A and B; true only
// when both land inside the viewport grown by `margin` pixels. The right and
// bottom bounds are width and height plus the margin, without the viewport
// origin, as the label code expects.
bool projectedSegmentExtent(const float modelView[16], const float projection[16],
                            const int viewport[4], const float a[3], const float b[3], float margin,
                            float& dx, float& dy);
