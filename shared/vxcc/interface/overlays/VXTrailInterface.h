#pragma once

// The walked trail of the map: recording, showing, its drawing type and clearing. Each
// writes its API line and does nothing more without a renderer.

// Positions of the frames are recorded into the trail while on.
void VX_SetLogTrail(int on);
void VX_SetShowTrail(int on);
// Pedestrian mode draws the trail like the style's footways, its corners cut `level`
// times (0..10; above 10 and negative levels give 10).
void VX_SetPedestrianTrail(int on, int level);
// Type 0 draws a line, any other type dots; the colour (RGBA, 0..1) is copied when given,
// the size (line width or dot spacing in points) taken only from 1 to 10.
void VX_SetTrailType(int type, const float colour[4], int size);
void VX_ClearTrail();
