#pragma once

class RenderQueue;
class RoadTile;

// What every build of a road tile's queue (its lines and its traffic) starts and ends with.

// Empties the queue for a rebuild, its cells included, and places it over the tile.
void startRoadQueueRebuild(RenderQueue& queue, const RoadTile& tile);
// Records the zoom, view and screen density the queue was built for, and marks it for upload.
void markRoadQueueBuilt(RenderQueue& queue, int zoom, bool view3D, float density);
