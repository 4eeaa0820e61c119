#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/overlays/routes/RouteLayer.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/labels/LabelPassContext.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/resources/StyleImages.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/RenderTileCache.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/view/VXViewState.h"

// What a renderer lends its label passes, owned by a test without a renderer: the frame's
// lock, the collision index, the three tile caches of `cacheBytes` each with their visible
// lists, the frame's set-up, the style images, an empty route layer, the place switches (on)
// and the small passes' share, which the label jobs leave unused. The style, fonts, clusters,
// custom places and tile builder each test makes its own way.
struct LabelPassParts {
  explicit LabelPassParts(std::size_t cacheBytes)
      : roadTiles(cacheBytes), poiTiles(cacheBytes), shapeTiles(cacheBytes) {}

  LabelPassContext context(StyleCollectionSlot& slot, const MapRenderer::FontMap& fonts,
                           ClusterLayer& clusters, CustomPoiLayer* places,
                           TileRenderBuilder& builder) {
    return LabelPassContext{.rendererMutex = rendererMutex,
                            .currentStyle = &slot,
                            .fonts = fonts,
                            .labelIndex = labelIndex,
                            .roadTiles = roadTiles,
                            .poiTiles = poiTiles,
                            .visibleRoads = visibleRoads,
                            .visiblePlaces = visiblePlaces,
                            .frameSetup = frameSetup,
                            .styleImages = styleImages,
                            .clusterLayer = clusters,
                            .customPlaces = places,
                            .routeLayer = routeLayer,
                            .tileBuilder = builder,
                            .navigationMode = navigationMode,
                            .labelAreaFactor = 1.3f,
                            .renderHouseNumbers = &houseNumbers,
                            .showPOIIcons = &poiIcons,
                            .shapeTiles = shapeTiles,
                            .visibleShapes = visibleShapes,
                            .earthSphere = noGlobe,
                            .frameView = markerView,
                            .markerX = markerX,
                            .markerY = markerY,
                            .markerHeading = markerHeading,
                            .headingMode = headingMode};
  }

  std::mutex rendererMutex;
  LabelRTree labelIndex;
  RenderTileCache<RoadRenderTile> roadTiles;
  RenderTileCache<POIRenderTile> poiTiles;
  RenderTileCache<ShapeRenderTile> shapeTiles;
  TileGroup visibleRoads{kTileKindRoads};
  TileGroup visiblePlaces{kTileKindPlaces};
  TileGroup visibleShapes{kTileKindShapes};
  MapRenderer::FrameSetup frameSetup;
  StyleImages styleImages;
  RouteLayer routeLayer{nullptr};
  std::atomic<int32_t> navigationMode{0};
  std::atomic<bool> houseNumbers{true};
  std::atomic<bool> poiIcons{true};
  std::unique_ptr<EarthSphere> noGlobe;
  VXViewState markerView;
  std::atomic<double> markerX{0.0};
  std::atomic<double> markerY{0.0};
  std::atomic<float> markerHeading{0.0f};
  std::atomic<int> headingMode{0};
};
