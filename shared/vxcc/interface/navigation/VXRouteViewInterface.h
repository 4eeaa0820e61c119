#pragma once

// How the routes show on the map: which one is current, pedestrian drawing, clearing and
// fitting the view. Each writes its API line first.

// The exposed route with the id becomes the current route and the view may fit it. 1 when a
// route manager exists (also for an unknown id or the current route's), else 0.
int VX_SetCurrentRouteByUniqueId(int uniqueId);
// Draws the route as a pedestrian route (isPedestrian not 0) or not; 1 when the map holds the
// route, else 0.
int VX_PedestrianRouteByUniqueId(int uniqueId, int isPedestrian);
// Clears all routes (0) or only the alternatives (1), cancelling what is computed.
void VX_ClearRoutes(int onlyAlternatives);
// Centres and zooms the view on the requested route's ends, inside the insets (device pixels)
// widened by the route markers; the two factors scale the route's box.
void VX_ZoomToRoute(float fitX, float fitY, int top, int bottom, int left, int right);
