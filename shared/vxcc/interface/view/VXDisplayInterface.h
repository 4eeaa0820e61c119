#pragma once

#include "shared/vxcc/items/animation/VXCCPAnimationInfo.h"

// Display switches of the map view; each writes its API line and does nothing more
// while the engine is not initialised.

// The three place kinds shown on the map; the place tiles are built again.
void VX_SetPOIViewState(int first, int second, int third);

// Street signs on the roads; the road tiles are built again, so the view counts as changed.
void VX_ShowStreetSigns(int on);
void VX_ShowOneWays(int on);
// The accuracy circle about the marker, and the heading mode (0 none, 1 a cone sized by the
// zoom, 2 a fixed image), which writes no API line.
void VX_ShowAccuracyCircle(int show);
void VX_SetHeadingMode(int mode);
void VX_RenderBicycleLanes(int on);
// House numbers among the map's places.
void VX_RenderHouseNumbers(int on);
// The icons of the map's places; the place tiles are built again.
void VX_SetPOIIconVisibility(int visible);
// Exactly two entries, each 0 (user objects) or 1 (annotations and places); false, the
// order kept, otherwise.
bool VX_SetDrawingOrder(const int* order, int count);
// Copies the order into `order` (room for `capacity` entries); answers the entries copied.
int VX_GetDrawingOrder(int* order, int capacity);
// The compass and its margins in points. Runs without the initialised guard.
void VX_SetNorthIndicator(int show, int offsetX, int offsetY);
// x, y, width, height in points of the compass the last frame drew.
bool VX_GetCompassRect(float rectangle[4]);

// The position marker: shown or not, its icon (0-12; 10 the host's own, 11 none, 12 chosen
// by the frame), the host's RGBA icon (GL thread; 0 for bad pixels or sizes) and whether it
// lies within `tolerance` points of a screen point.
void VX_ShowPosition(int show);
void VX_SetCCPIcon(int icon);
int VX_SetCustomCCPIconFromArray(const unsigned char* pixels, int width, int height);
bool VX_IsCCPAtPosition(double x, double y, double tolerance);
// The marker's pulse: 1 when started (type 3 only) or, for the stop, whenever a pulse was
// started, also an ended one; 0 otherwise and while the engine is not initialised.
int VX_SetCCPAnimation(const VXCCPAnimationInfo& animation);
int VX_StopCCPAnimation();

// Street names as pop-ups, drawn so only while the 3D view is active.
void VX_ShowStreetNamesAsPopups(int on);
// Travel-guide city places on the map. Logged only: no layer of this engine draws them yet.
void VX_ShowWikiCityPOIs(int on);
