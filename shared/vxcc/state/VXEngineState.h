#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"

class MapAccess;
class MapRenderer;
class MapMatcher;
struct VXViewState;
class CustomPoiLayer;
class TsAdvisor;
class TracksManager;
class StyleCollection;
class RouteManager;
class MapSearch;
class TrafficManager;
struct ShaderSetup;
class GLObjectList;
namespace tessara {
class WikiTravelManager;
}

// The one engine of the process: its objects, its flags and its languages. The
// interface thread builds and takes it down; engine threads read the flags, the
// languages and the redraw pair. Every object pointer is null until the engine
// builds the object and again once finalisation has freed it.
struct VXEngineState {
  // Label font sizes whose cap height is cached.
  static constexpr std::size_t kLabelCapHeightCount = 100;

  // Created on first use and never destroyed, so exit-time code can still reach it.
  static VXEngineState& instance();

  // Frees the objects whose types live in the engine areas above this library and nulls
  // their fields. Only whoever builds those objects knows their types.
  using AreaObjectRelease = void (*)(VXEngineState&);

  // Frees every object finalisation owns, in its fixed order, and nulls the fields: first
  // the area objects through `releaseAreaObjects`, then the GL release list, the shader
  // setup and the styles, which this library knows.
  void destroy(AreaObjectRelease releaseAreaObjects);
  // True when any engine object exists.
  bool anyObjectBuilt() const;

  // Raises the redraw pair: the host is asked for a new frame.
  void raiseRedraw() { redraw.raise(); }

  // Not owned: the map access singleton outlives the engine.
  MapAccess* mapAccess = nullptr;
  MapRenderer* renderer = nullptr;
  MapMatcher* matcher = nullptr;
  VXViewState* viewState = nullptr;
  CustomPoiLayer* customPoiLayer = nullptr;
  std::shared_ptr<TsAdvisor> advisor;
  TracksManager* tracksManager = nullptr;
  std::map<unsigned, StyleCollection*> styles;
  // Read by the tile selection worker and the overlays while switches write it.
  StyleCollectionSlot currentStyle{nullptr};
  // The cap height of each label font size, measured on first use; a style reset zeroes it.
  std::array<uint32_t, kLabelCapHeightCount> labelCapHeights{};
  RouteManager* routeManager = nullptr;
  MapSearch* mapSearch = nullptr;
  tessara::WikiTravelManager* travelGuideManager = nullptr;
  std::shared_ptr<TrafficManager> trafficManager;
  // The shader programs' folder, handed to the renderer when GL is set up.
  ShaderSetup* shaderSetup = nullptr;
  bool matcherCreated = false;
  std::atomic<bool> initialized{false};
  // Set while finalisation runs.
  std::atomic<bool> finalizing{false};
  std::string mapServerUrl;
  std::atomic<int> mapLanguage{1};
  std::atomic<int> fallbackLanguage{1};
  std::atomic<int> searchLanguage{0};
  // Written by the interface thread only.
  std::string mapLanguageCode = "en";
  std::string fallbackLanguageCode;
  std::string searchLanguageCode;
  // The process-wide registry and redraw pair: the state refers to them, never copies.
  VXCallbackRegistry& callbacks = VXCallbackRegistry::instance();
  VXRedrawFlags& redraw = VXRedrawFlags::instance();
  GLObjectList* glObjects = nullptr;

 private:
  VXEngineState() = default;
};
