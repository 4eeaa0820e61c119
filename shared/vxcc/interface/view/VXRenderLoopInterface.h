#pragma once

// The render loop of the map view: the host's display-link frame calls VX_SetViewport,
// VX_Transform and VX_Render(1) in this order on its GL thread. These run without the
// initialised guard: the host calls them only for a live map.

// One frame; always true.
bool VX_Render(int mode);
// A gesture step: pan in pixels, the scale multiplied by `scaleFactor`, `rotation` degrees
// added to the bearing. The caller renders the same frame, so no redraw is asked for.
bool VX_Transform(int panX, int panY, float scaleFactor, float rotation);
// The GL viewport in pixels; the framebuffer follows a new size.
void VX_SetViewport(int x, int y, int width, int height);
// Where the position sits in the navigation view, as fractions of the viewport.
void VX_SetNavigationPan(float vertical, float horizontal);
// False for a rate of 0 or less, or without an engine.
bool VX_SetFrameRate(float framesPerSecond);
