#pragma once

#include <atomic>

class MapAccess;
class MapRenderer;
class StyleCollection;
struct VXViewState;

// The host's own places, drawn over the map with the current style.
class CustomPoiLayer {
 public:
  // `currentStyle` is the engine's current-style pointer, read at each use.
  static CustomPoiLayer* create(MapAccess* mapAccess, VXViewState* viewState,
                                StyleCollection** currentStyle);
  // Frees a layer made by create.
  static void release(CustomPoiLayer* layer);

  void setRenderer(MapRenderer* renderer) { renderer_.store(renderer); }
  MapRenderer* renderer() const { return renderer_.load(); }
  MapAccess* mapAccess() const { return mapAccess_; }
  VXViewState* viewState() const { return viewState_; }
  StyleCollection* currentStyle() const { return *currentStyle_; }

 private:
  CustomPoiLayer(MapAccess* mapAccess, VXViewState* viewState, StyleCollection** currentStyle);

  MapAccess* mapAccess_;
  VXViewState* viewState_;
  StyleCollection** currentStyle_;
  std::atomic<MapRenderer*> renderer_{nullptr};
};
