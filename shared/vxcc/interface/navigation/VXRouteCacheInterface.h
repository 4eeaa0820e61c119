#pragma once

// Routes the host keeps for later: kept by id, loaded back as the current route. Each
// writes its API line first.

// 0 kept; 19 no route manager or shutting down; 23 no finished, reported route with the id.
int VX_CacheRoute(int uniqueId);
void VX_UnCacheRoute(int uniqueId);
void VX_UnCacheAllRoutes();
// The kept route becomes the current route, reported like a computed one.
void VX_LoadCachedRoute(int uniqueId);
