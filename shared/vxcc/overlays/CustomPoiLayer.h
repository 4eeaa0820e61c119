#pragma once

#include <atomic>

#include "shared/vxcc/style/StyleCollectionSlot.h"

class MapAccess;
class MapRenderer;
class StyleCollection;
struct VXViewState;

// The host's own places, drawn over the map with the current style.
class CustomPoiLayer {
 public:
  // `currentStyle` is the engine's current-style pointer, read at each use.
  static CustomPoiLayer* create(MapAccess* mapAccess, VXViewState* viewState,
                                StyleCollectionSlot* currentStyle);
  // Frees a layer made by create.
  static void release(CustomPoiLayer* layer);

  void setRenderer(MapRenderer* renderer) { renderer_.store(renderer); }
  MapRenderer* renderer() const { return renderer_.load(); }
  MapAccess* mapAccess() const { return mapAccess_; }
  VXViewState* viewState() const { return viewState_; }
  StyleCollection* currentStyle() const { return currentStyle_->load(); }

 private:
  CustomPoiLayer(MapAccess* mapAccess, VXViewState* viewState, StyleCollectionSlot* currentStyle);

  MapAccess* mapAccess_;
  VXViewState* viewState_;
  StyleCollectionSlot* currentStyle_;
  std::atomic<MapRenderer*> renderer_{nullptr};
};
