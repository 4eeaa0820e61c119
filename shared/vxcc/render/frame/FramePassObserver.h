#pragma once

#include <cstddef>

// Measurements only: told where each pass of a frame ends. While the renderer holds one, it
// finishes the GL work before every call (a deferring driver would otherwise bill one pass
// for another's drawing); without one it does neither.
class FramePassObserver {
 public:
  enum Pass : std::size_t {
    kSetUp,            // frame set-up, projection and clear
    kBackground,       // uploads, the globe and the world textures
    kAreas,            // tile selection, the label jobs' start and the area layers
    kRoadsAndArrows,   // route points, road layers and one-way arrows
    kComposite3D,      // the tilted frame's picture put on the screen
    kJoinWait,         // waiting for the label jobs
    kOverlay,          // overlays, labels, ordered layers, sky and compass
    kOffscreenFinish,  // off-screen finish and the next frame's request
    kPassCount
  };

  // The steps of a terrain frame's area pass, in their order.
  enum TerrainStep : std::size_t {
    kTerrainStarted,      // tile selection and the label jobs' start, before the terrain
    kTerrainLayers,       // the near, far and marker pictures rebuilt
    kTerrainTileTexture,  // the sky, the tile lists and one tile's picture with its mesh
    kTerrainMeshes,       // meshes built for the tiles drawn
    kTerrainTileDraw,     // the tiles drawn
    kTerrainRoadGroup4,   // the upper roads over the ground
    kTerrainLayerDraw,    // the near, far and marker pictures draped
    kTerrainRoadGroup5,   // the roads showing through the ground
    kTerrainStepCount
  };

  virtual ~FramePassObserver() = default;
  // Inside the frame's lock, before its first pass.
  virtual void frameStarted() = 0;
  virtual void passEnded(Pass pass) = 0;
  // Within kAreas of a terrain frame; the GL work is finished before each call as well.
  virtual void terrainStepEnded(TerrainStep /*step*/) {}
};
