#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "shared/vxcc/render/MapRenderer.h"

class CustomPoiLayer;
class MatcherDebugSource;
class TerrainHeightSource;

// What the label passes reach of the renderer: its caches, the frame's visible tiles and
// set-up, the fonts, the collision index and the overlays. The renderer fills it once, at
// construction; every member outlives the label passes.
struct LabelPassContext {
  // The frame's lock, also the pop-up road labels' mutex.
  std::mutex& rendererMutex;
  StyleCollectionSlot* currentStyle = nullptr;
  const MapRenderer::FontMap& fonts;
  LabelRTree& labelIndex;
  RenderTileCache<RoadRenderTile>& roadTiles;
  RenderTileCache<POIRenderTile>& poiTiles;
  // The frame's visible tile lists, filled before the map passes.
  const TileGroup& visibleRoads;
  const TileGroup& visiblePlaces;
  // The frame's view quadrilateral (the screen quad on the ground) and label step.
  const MapRenderer::FrameSetup& frameSetup;
  // The style images by texture id (two sets: the second after a fast switch) and the
  // style's fixed textures.
  StyleImages& styleImages;
  ClusterLayer& clusterLayer;
  // Null in renderers made without custom places.
  CustomPoiLayer* customPlaces = nullptr;
  RouteLayer& routeLayer;
  // The tile builder's switches: street signs, traffic, house numbers and place kinds.
  TileRenderBuilder& tileBuilder;
  const std::atomic<int32_t>& navigationMode;
  // Null without a matcher; its fix filter gives the current speed.
  MatcherDebugSource* matcher = nullptr;
  // How much larger than the first view area the place layout queries its labels.
  float labelAreaFactor = 1.0f;

  // Needed by the POI layout job.
  // The renderer's place switches; null reads as on.
  const std::atomic<bool>* renderHouseNumbers = nullptr;
  const std::atomic<bool>* showPOIIcons = nullptr;

  // Needed by the street label jobs.
  // Names along lines other than roads (rivers, borders) lie in the shape tiles.
  RenderTileCache<ShapeRenderTile>& shapeTiles;
  const TileGroup& visibleShapes;

  // Needed by the annotation pass.
  // The route is shown before navigation starts: incident markers then follow the route.
  const std::atomic<bool>* preNavigation = nullptr;

  // Needed by the small passes.
  // The globe borders: the globe's matrices, once the background layers made it.
  const std::unique_ptr<EarthSphere>& earthSphere;

  // The frame's working view: the centre the debug overlay's matrices stand at, and the
  // camera whose horizon bounds the sky.
  const VXViewState& frameView;
  // The position marker's place and heading, and the heading mode (VX_SetHeadingMode).
  const std::atomic<double>& markerX;
  const std::atomic<double>& markerY;
  const std::atomic<float>& markerHeading;
  const std::atomic<int>& headingMode;
  // The renderer's crossing picture over the map.
  VisualAdviceRenderer* crossingPicture = nullptr;

  // Terrain.
  // Heights of the elevation tiles, for labels and places standing on the terrain; null
  // without map data.
  const TerrainHeightSource* terrainHeights = nullptr;
};
